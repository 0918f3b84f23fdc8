// The sorter runs as many threads as the processors it may use: a process held to one
// processor (taskset, a container's cpuset) counts one, whatever the machine has.

#include <gtest/gtest.h>
#include <sched.h>

#include "host.h"

namespace ranklist::qsort {
namespace {

TEST(QsortUsableProcessors, TheAffinityCountsNotTheMachine) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(usableProcessors(), static_cast<unsigned>(CPU_COUNT(&before)));
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned held = usableProcessors();
  ::sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(held, 1u);
}

}  // namespace
}  // namespace ranklist::qsort
