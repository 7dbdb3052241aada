// VELKA_TRY(expr): the value of a std::expected, or return its error from the enclosing function.
#pragma once

#include <expected>
#include <utility>

#define VELKA_TRY(expr)                                             \
  ({                                                                \
    auto velka_try_result_ = (expr);                                \
    if (!velka_try_result_) {                                       \
      return std::unexpected(std::move(velka_try_result_.error())); \
    }                                                               \
    std::move(*velka_try_result_);                                  \
  })
