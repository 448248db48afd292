// Captures what the plug-in prints to standard output during one call.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

template <typename Call>
std::string capturedStdout(Call call) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  call();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
