# Sourced by the scripts that play the game against a real sound server, as a desktop has one.
# start_pulse starts a private PulseAudio with a null sink named "null" that renders as it goes
# (norewinds: without it the null sink works in 2 s blocks) and suspends after 1 s without a
# running stream, on a socket in the scratch directory; it works as root too, as the server's
# home and runtime directory are that directory. It waits until the server answers (within 5 s),
# exports PULSE_SERVER and sets pulse_pid; it returns 1, with the server's log, when it does not
# answer. sink_state prints the null sink's state: RUNNING, IDLE or SUSPENDED. Needs a variable
# `work` naming a scratch directory.
start_pulse() {
  mkdir -m 700 "$work/pulse"
  env HOME="$work/pulse" XDG_RUNTIME_DIR="$work/pulse" pulseaudio --daemonize=no \
    --exit-idle-time=-1 -n -L "module-null-sink sink_name=null norewinds=1" \
    -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
    -L "module-suspend-on-idle timeout=1" >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$work/pulse/native"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.05; done
  cat "$work/pulse.log"
  return 1
}

sink_state() { pactl list sinks short | awk '$2 == "null" {print $NF}'; }
