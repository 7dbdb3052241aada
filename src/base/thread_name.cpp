/*
 * Sets the calling thread's name through pthreads.
 */
#include "base/thread_name.h"

#include <pthread.h>

#include <string>

namespace velka::base {

void set_current_thread_name(std::string_view name) {
  // Longer names would fail with ERANGE; the copy adds the terminator.
  std::string cut(name.substr(0, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace velka::base
