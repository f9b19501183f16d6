// What every benchmark shares: a stopwatch, a median, and the "name value" lines.

#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// The two are measured in turns, so that a change in the machine's load falls on both.
template <typename Ours, typename Reference>
double MedianRatio(int rounds, Ours&& ours, Reference&& reference) {
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    const double numerator = ours();
    ratios.push_back(numerator / reference());
  }
  return Median(ratios);
}

// Prints each figure and remembers whether any missed its bound.
class Figures {
 public:
  void AtMost(const char* name, double value, double bound) {
    Print(name, value, bound, value <= bound);
  }
  void AtLeast(const char* name, double value, double bound) {
    Print(name, value, bound, value >= bound);
  }
  int exit_status() const { return missed_ ? 1 : 0; }

 private:
  void Print(const char* name, double value, double bound, bool met) {
    std::printf("%s %.2f\n", name, value);
    std::fflush(stdout);
    if (met) return;
    std::fprintf(stderr, "%s misses its bound of %.2f\n", name, bound);
    missed_ = true;
  }

  bool missed_ = false;
};

}  // namespace bench
