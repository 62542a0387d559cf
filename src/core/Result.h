/*
 * Result<T> is std::expected failing with Error; fail() builds that failure.
 */
#pragma once

#include <expected>

#include "core/Error.h"

namespace velto {

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(Error error) {
  return std::unexpected<Error>(std::move(error));
}

}  // namespace velto
