// A small synthesiser for the move sounds: wooden knocks made of decaying partials and a
// filtered noise click, and a two-note chime for check.
#include "synth.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace assets {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float peak_level = 0.7f;  // about -3 dB, room for the encoder's ripple

Samples silence(double seconds) {
    return Samples(static_cast<std::size_t>(seconds * sample_rate), 0.0f);
}

// Adds a sine partial starting at `start` seconds that dies away with time constant `decay`.
void add_partial(Samples& out, double start, double freq, double amp, double decay) {
    auto first = static_cast<std::size_t>(start * sample_rate);
    for (std::size_t i = first; i < out.size(); ++i) {
        double t = static_cast<double>(i - first) / sample_rate;
        double attack = std::min(1.0, t / 0.002);  // 2 ms, so the onset does not click
        out[i] +=
            static_cast<float>(amp * attack * std::exp(-t / decay) * std::sin(2 * pi * freq * t));
    }
}

// Adds a short burst of low-passed noise: the contact of wood on wood. Seeded, so the files
// come out the same on every run.
void add_click(Samples& out, double start, double amp, double decay, double brightness) {
    auto first = static_cast<std::size_t>(start * sample_rate);
    std::uint32_t seed = 0x2545F491u;
    double low = 0;
    for (std::size_t i = first; i < out.size(); ++i) {
        double t = static_cast<double>(i - first) / sample_rate;
        seed = seed * 1664525u + 1013904223u;
        double white = (seed >> 8) / double(1 << 24) * 2 - 1;
        low += brightness * (white - low);
        out[i] += static_cast<float>(amp * std::exp(-t / decay) * low);
    }
}

// A knock of a piece set down on the board: a body tone, an inharmonic overtone and a click.
void add_knock(Samples& out, double start, double pitch, double weight) {
    add_partial(out, start, pitch, 0.9 * weight, 0.028);
    add_partial(out, start, pitch * 2.76, 0.35 * weight, 0.012);
    add_click(out, start, 1.2 * weight, 0.004, 0.35);
}

// Scales the clip so that its peak is `peak_level`, and fades out its last 15 ms.
void finish(Samples& out) {
    std::size_t fade = static_cast<std::size_t>(0.015 * sample_rate);
    for (std::size_t i = 0; i < fade && i < out.size(); ++i)
        out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::abs(s));
    if (peak > 0)
        for (float& s : out) s *= peak_level / peak;
}

// Writes 16-bit mono PCM WAV.
void write_wav(const Samples& samples, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + path);
    auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(sample_rate);
    put32(sample_rate * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(data_bytes);
    for (float s : samples)
        put16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Runs a program with a fixed argument list, without a shell, and waits for it.
void run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); err != 0)
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(err));
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed on " + args.back());
}

}  // namespace

Samples synthesise(const std::string& name) {
    Samples out;
    if (name == "move-self") {  // White's move: a bright, light knock
        out = silence(0.16);
        add_knock(out, 0.0, 700, 1.0);
    } else if (name == "move-opponent") {  // Black's move: a lower, darker knock
        out = silence(0.16);
        add_knock(out, 0.0, 390, 1.0);
    } else if (name == "capture") {  // a piece struck off: a sharp crack, then a heavy knock
        out = silence(0.2);
        add_click(out, 0.0, 1.6, 0.010, 0.8);
        add_knock(out, 0.045, 300, 1.1);
    } else if (name == "castle") {  // two pieces moved: two knocks in quick succession
        out = silence(0.24);
        add_knock(out, 0.0, 560, 0.9);
        add_knock(out, 0.11, 470, 1.0);
    } else if (name == "move-check") {  // a rising two-note chime over the knock
        out = silence(0.25);
        add_knock(out, 0.0, 560, 0.6);
        add_partial(out, 0.0, 988, 0.5, 0.07);
        add_partial(out, 0.08, 1319, 0.55, 0.09);
        add_partial(out, 0.08, 2638, 0.12, 0.05);
    } else {
        throw std::runtime_error("no sound named " + name);
    }
    finish(out);
    return out;
}

void write_mp3(const Samples& samples, const std::string& mp3_path) {
    auto wav = std::filesystem::temp_directory_path() /
               ("brackwell-assets-" + std::filesystem::path(mp3_path).stem().string() + ".wav");
    write_wav(samples, wav.string());
    run({"lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "96", wav.string(), mp3_path});
    std::filesystem::remove(wav);
}

}  // namespace assets
