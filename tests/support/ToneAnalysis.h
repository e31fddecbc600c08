// Analysis of a recorded tone: where it starts and ends, its level, its
// noise and distortion, and the worst short deviation from one unbroken
// sine (a gap, a skipped or doubled sample, a click).
//
//   const TToneFit fit = FitTone(left, 44100, 1000.0);
//   ExpectCleanTone(fit, -6.02, -70.0, "16-bit");
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace velmora::testsupport {

struct TToneFit {
  bool Found = false;     // samples above the threshold were recorded
  std::size_t Start = 0;  // first frame of the tone
  std::size_t End = 0;    // one past its last frame
  double Amplitude = 0;   // of the fitted sine, in sample units
  double LevelDb = 0;     // the same in dBFS (16-bit full scale)
  double NoiseDb = 0;     // what the sine does not explain, relative to the tone
  double WorstBlock = 0;  // largest deviation within any 1 ms, relative to the amplitude
  double StartPhase = 0;  // phase of the fitted sine (as a sine) at Start, -pi..pi
  std::size_t Length() const { return End - Start; }
};

// A*sin + B*cos + C at angular frequency W (radians per frame), the sine's
// phase counted from frame Origin.
struct TSineFit {
  double A = 0, B = 0, C = 0;
  double W = 0;
  std::size_t Origin = 0;
  double At(std::size_t AFrame) const {
    const double t = W * (double(AFrame) - double(Origin));
    return A * std::sin(t) + B * std::cos(t) + C;
  }
};

// The least-squares fit of such a sine to AX[AFrom, ATo), in sample units:
// the 3x3 normal equations, solved by Cramer's rule (all zero when they
// have no single solution).
inline TSineFit FitSine(const std::vector<std::int16_t>& AX, std::size_t AFrom, std::size_t ATo, double AW,
                        std::size_t AOrigin = 0) {
  TSineFit fit;
  fit.W = AW;
  fit.Origin = AOrigin;
  double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, n = 0, xs = 0, xc = 0, x1 = 0;
  for (std::size_t i = AFrom; i < ATo; ++i) {
    const double t = AW * (double(i) - double(AOrigin));
    const double s = std::sin(t), c = std::cos(t), v = AX[i];
    ss += s * s; sc += s * c; cc += c * c; s1 += s; c1 += c; n += 1;
    xs += v * s; xc += v * c; x1 += v;
  }
  const double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
  const double r[3] = {xs, xc, x1};
  auto det = [](const double q[3][3]) {
    return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
           q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
  };
  const double d = det(m);
  if (d == 0) return fit;
  double coef[3];
  for (int k = 0; k < 3; ++k) {
    double q[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[i][j] = j == k ? r[i] : m[i][j];
    coef[k] = det(q) / d;
  }
  fit.A = coef[0];
  fit.B = coef[1];
  fit.C = coef[2];
  return fit;
}

// Fits a*sin + b*cos + c at AToneHz over the tone in AX (one channel of
// 16-bit samples). The tone is what lies between the first and the last
// sample above AThreshold of full scale; AMaxFrames (0: no limit) caps the
// span fitted. The first and last 10 ms of the tone stay out of the fit.
inline TToneFit FitTone(const std::vector<std::int16_t>& AX, std::uint32_t ARate, double AToneHz,
                        std::size_t AMaxFrames = 0, double AThreshold = 0.05) {
  TToneFit fit;
  const auto& x = AX;
  const double threshold = AThreshold * 32768;
  std::size_t start = 0;
  while (start < x.size() && std::abs(x[start]) < threshold) ++start;
  if (start >= x.size()) return fit;
  // A tone that starts at 0 rising has its second frame as the first above
  // the threshold.
  if (start > 0) --start;
  std::size_t end = x.size();
  while (end > start && std::abs(x[end - 1]) < threshold) --end;
  fit.Start = start;
  fit.End = end;
  const std::size_t span = AMaxFrames ? std::min(end, start + AMaxFrames) : end;
  const std::size_t edge = ARate / 100;
  if (span < start + 2 * edge + ARate / 10) return fit;
  fit.Found = true;
  const std::size_t a0 = start + edge, a1 = span - edge;

  const double w = 2 * std::numbers::pi * AToneHz / ARate;
  const TSineFit sine = FitSine(x, a0, a1, w);
  fit.Amplitude = std::hypot(sine.A, sine.B);
  fit.LevelDb = 20 * std::log10(fit.Amplitude / 32768.0);

  double residual2 = 0, block = 0;
  std::size_t inBlock = 0;
  for (std::size_t i = a0; i < a1; ++i) {
    const double e = x[i] - sine.At(i);
    residual2 += e * e;
    block = std::max(block, std::abs(e));
    if (++inBlock == ARate / 1000) {
      fit.WorstBlock = std::max(fit.WorstBlock, block);
      block = 0;
      inBlock = 0;
    }
  }
  fit.WorstBlock /= fit.Amplitude;
  fit.NoiseDb = 10 * std::log10(residual2 / double(a1 - a0)) - 20 * std::log10(fit.Amplitude / std::sqrt(2.0));
  fit.StartPhase = std::remainder(w * double(start) + std::atan2(sine.B, sine.A), 2 * std::numbers::pi);
  return fit;
}

// Prints the figures and checks the level (within 0.05 dB), the noise and
// distortion, and that no 1 ms of the tone strays from the sine by more
// than 5 % of its amplitude.
inline void ExpectCleanTone(const TToneFit& AFit, double AExpectedDb, double AMaxNoiseDb, const std::string& AWhat) {
  ASSERT_TRUE(AFit.Found) << AWhat << ": no tone recorded";
  std::printf("[ %s ] level %.3f dBFS (expected %.3f), noise+distortion %.1f dB, worst 1 ms deviation %.4f of "
              "the amplitude, %zu frames, phase at start %.4f rad\n",
              AWhat.c_str(), AFit.LevelDb, AExpectedDb, AFit.NoiseDb, AFit.WorstBlock, AFit.Length(),
              AFit.StartPhase);
  EXPECT_NEAR(AFit.LevelDb, AExpectedDb, 0.05) << AWhat;
  EXPECT_LT(AFit.NoiseDb, AMaxNoiseDb) << AWhat;
  EXPECT_LT(AFit.WorstBlock, 0.05) << AWhat << ": a gap, a skip or a click";
}

}  // namespace velmora::testsupport
