#pragma once
// The message of the sysException that a piece of test code throws, header-only so that
// any test folder can include it by path.
#include <functional>
#include <string>

#include "core/sysException.h"

namespace testsupport {

// Runs fn and returns the message it threw, or "(nothing thrown)" when it returned.
inline std::wstring MessageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const sysException& e) {
    return e.m_strMessage;
  }
  return L"(nothing thrown)";
}

}  // namespace testsupport
