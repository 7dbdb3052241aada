/*
 * Words the error for a command that needs state of a type not managed, with the type's name made
 * readable.
 */
#include "framework/state.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>

namespace velka::framework {

std::string type_name(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so free releases it; on failure the mangled
  // name is used instead.
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string state_not_managed_error(const std::type_info& type, std::string_view key,
                                    std::string_view command) {
  return fmt::format(
      "state not managed for field `{}` on command `{}`: no value of type `{}` is managed", key,
      command, type_name(type));
}

}  // namespace velka::framework
