// Helpers for tests against their private PulseAudio test server (support/pulse_test_server.h):
// tone files, players and pactl commands.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace velka::testing {

// Runs a program to its end; answers its standard output, or nullopt when it failed.
inline std::optional<std::string> run_program(std::vector<std::string> args) {
  std::string command;
  for (const auto& arg : args) command += "'" + arg + "' ";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  std::array<char, 256> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) out += chunk.data();
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

// A sine tone written as a WAV file by sox, its phase shifted by `phase_percent` of a period.
inline std::filesystem::path make_tone(const std::filesystem::path& dir, int frequency,
                                       double seconds, int rate = 48000, int channels = 1,
                                       double phase_percent = 0) {
  const auto path = dir / ("tone-" + std::to_string(frequency) + ".wav");
  const auto made =
      run_program({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b",
                   "16", path.string(), "synth", std::to_string(seconds), "sine",
                   std::to_string(frequency), "0", std::to_string(phase_percent), "vol", "0.5"});
  EXPECT_TRUE(made) << "sox failed";
  return path;
}

// paplay of a file into a sink, stopped when the player goes.
class Player {
 public:
  Player(const std::filesystem::path& file, const std::string& sink) {
    std::vector<std::string> args = {"paplay", "--device=" + sink, file.string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "paplay", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    EXPECT_GT(pid_, 0) << "paplay did not start";
  }
  ~Player() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The index of the sink input that process `pid` plays, or nullopt when it plays none.
inline std::optional<std::string> sink_input_of(pid_t pid) {
  const auto listing = run_program({"env", "LC_ALL=C", "pactl", "list", "sink-inputs"});
  if (!listing) return std::nullopt;
  const std::string owner = "application.process.id = \"" + std::to_string(pid) + "\"";
  constexpr std::string_view kHeading = "Sink Input #";
  std::string index;
  std::istringstream lines(*listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(kHeading)) index = line.substr(kHeading.size());
    if (line.find(owner) != std::string::npos) return index;
  }
  return std::nullopt;
}

// Moves the player's stream to `sink` as a user would: the server then keeps it there when the
// default sink changes, while it moves a stream that was only opened on a sink along with the
// default.
inline bool pin_to_sink(const Player& player, const std::string& sink) {
  const auto index = sink_input_of(player.pid());
  return index && run_program({"pactl", "move-sink-input", *index, sink}).has_value();
}

// The share of the signal's power at `frequency` (Goertzel), from 0 to about 1.
inline double tone_share(std::span<const float> samples, double frequency, double rate) {
  if (samples.empty()) return 0.0;
  const double w = 2.0 * std::numbers::pi * frequency / rate;
  double s1 = 0.0, s2 = 0.0, energy = 0.0;
  for (const float x : samples) {
    const double s0 = x + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
    energy += static_cast<double>(x) * x;
  }
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
  if (energy == 0.0) return 0.0;
  return 2.0 * power / (static_cast<double>(samples.size()) * energy);
}

// The median of `tone_share` over the signal's 100 ms stretches: a tone that one dropped or
// repeated stretch knocks out of phase still counts in the others.
inline double median_tone_share(std::span<const float> samples, double frequency, double rate) {
  const auto window = static_cast<std::size_t>(rate / 10);
  std::vector<double> shares;
  for (std::size_t at = 0; at + window <= samples.size(); at += window) {
    shares.push_back(tone_share(samples.subspan(at, window), frequency, rate));
  }
  if (shares.empty()) return 0.0;
  const auto middle = shares.begin() + static_cast<std::ptrdiff_t>(shares.size() / 2);
  std::ranges::nth_element(shares, middle);
  return *middle;
}

// Where a steady sine of `frequency` breaks: the indexes i at which x[i-1] + x[i+1] differs from
// 2cos(w)x[i] by more than `tolerance` (full scale 1.0), as a dropped, repeated or silenced
// stretch makes it do; a clean tone keeps within a few steps of 16-bit rounding.
inline std::vector<std::size_t> tone_breaks(std::span<const float> samples, double frequency,
                                            double rate, double tolerance = 0.01) {
  std::vector<std::size_t> breaks;
  const double twice_cos = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    const double residual = samples[i - 1] + samples[i + 1] - twice_cos * samples[i];
    if (std::fabs(residual) > tolerance) breaks.push_back(i);
  }
  return breaks;
}

}  // namespace velka::testing
