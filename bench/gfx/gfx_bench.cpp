// Speed of the blend and the fill on 800 x 600 surfaces, the size of the window and of the
// screen layer that the game composes every frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gfx/gfx.h"

namespace {

constexpr int width = 800, height = 600;

// A screen-sized layer that is mostly transparent: thirty-two 48 x 48 piece-like discs with a
// soft rim, as on a board of pieces, and a translucent tile.
gfx::Surface sparse_layer() {
    auto layer = gfx::make_layer(width, height);
    for (int i = 0; i < 32; ++i) {
        int cx = 125 + 50 * (i % 8), cy = 125 + 50 * (i / 8) + (i >= 16 ? 200 : 0);
        gfx::fill_circle(*layer, cx, cy, 24, {250, 240, 230, 128});
        gfx::fill_circle(*layer, cx, cy, 22, {20, 20, 20, 255});
    }
    gfx::fill_rect(*layer, {300, 300, 50, 50}, {255, 255, 0, 50});
    return layer;
}

gfx::Surface opaque_layer() {
    auto layer = gfx::make_layer(width, height);
    gfx::fill(*layer, {218, 177, 99, 255});
    return layer;
}

// A layer with every pixel half transparent: the slowest case, both alphas in between.
gfx::Surface translucent_layer() {
    auto layer = gfx::make_layer(width, height);
    gfx::fill(*layer, {0, 255, 0, 128});
    return layer;
}

// The window's surface as SDL gives it under X11 and the offscreen driver.
gfx::Surface window_surface() {
    gfx::Surface window(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    gfx::fill(*window, {94, 91, 140, 255});
    return window;
}

// A half-transparent target layer, as the board layers are while being composed.
gfx::Surface target_layer() {
    auto layer = gfx::make_layer(width, height);
    gfx::fill(*layer, {94, 91, 140, 100});
    return layer;
}

// Blends `source` onto a fresh copy of `target` each iteration (the copy is not timed).
void run_blend(benchmark::State& state, const gfx::Surface& source, const gfx::Surface& target) {
    gfx::Surface work(SDL_ConvertSurface(target.get(), target->format, 0));
    const auto bytes = static_cast<std::size_t>(target->pitch) * height;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work->pixels, target->pixels, bytes);
        state.ResumeTiming();
        gfx::blend(*source, *work, 0, 0);
        benchmark::DoNotOptimize(work->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_BlendSparseOntoLayer(benchmark::State& state) {
    run_blend(state, sparse_layer(), target_layer());
}
void BM_BlendOpaqueOntoLayer(benchmark::State& state) {
    run_blend(state, opaque_layer(), target_layer());
}
void BM_BlendTranslucentOntoLayer(benchmark::State& state) {
    run_blend(state, translucent_layer(), target_layer());
}
void BM_BlendSparseOntoWindow(benchmark::State& state) {
    run_blend(state, sparse_layer(), window_surface());
}
void BM_BlendOpaqueOntoWindow(benchmark::State& state) {
    run_blend(state, opaque_layer(), window_surface());
}
void BM_BlendTranslucentOntoWindow(benchmark::State& state) {
    run_blend(state, translucent_layer(), window_surface());
}

void BM_FillWindow(benchmark::State& state) {
    auto window = window_surface();
    for (auto _ : state) {
        gfx::fill(*window, {218, 177, 99, 255});
        benchmark::DoNotOptimize(window->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

BENCHMARK(BM_BlendSparseOntoLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendOpaqueOntoLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendTranslucentOntoLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendSparseOntoWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendOpaqueOntoWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendTranslucentOntoWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
