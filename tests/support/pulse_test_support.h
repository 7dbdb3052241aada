// Helpers for tests against their private PulseAudio test server (support/pulse_test_server.h):
// tone files, players and pactl commands.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <span>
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

// A sine tone written as a WAV file by sox.
inline std::filesystem::path make_tone(const std::filesystem::path& dir, int frequency,
                                       double seconds, int rate = 48000, int channels = 1) {
  const auto path = dir / ("tone-" + std::to_string(frequency) + ".wav");
  const auto made =
      run_program({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b",
                   "16", path.string(), "synth", std::to_string(seconds), "sine",
                   std::to_string(frequency), "vol", "0.5"});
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

 private:
  pid_t pid_ = -1;
};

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

}  // namespace velka::testing
