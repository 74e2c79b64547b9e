// Allocation failures on demand, for the tests of what the nodes do when
// memory runs out. Linking raster_core_testing_allocation replaces the
// global allocation functions of the whole program, so each such test is its
// own program: the other tests keep the sanitizer's checks of new and delete
// pairing.
//
// Two ways to fail: the allocation of one chosen size (plain or nothrow;
// a plain one then throws std::bad_alloc), or the nth nothrow allocation
// (the checked ones of the nodes) from the moment the failure is armed.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace rst_test_allocation {

// Arms the failure of an allocation of `size` bytes after `skip` others of
// that size let through; 0 disarms. True once it has failed.
void fail_size(std::size_t size, int skip = 0);
bool size_failure_fired();

// Arms the failure of the nth nothrow allocation from now on (n > 0); 0
// disarms. True once it has failed.
void fail_nth_nothrow(long n);
bool nothrow_failure_fired();

}  // namespace rst_test_allocation

// Arms the failure of an allocation of `size` bytes, after `skip` others of
// that size; disarmed when the scope ends.
class RstTestFailAllocation {
 public:
  explicit RstTestFailAllocation(std::size_t size, int skip = 0) {
    rst_test_allocation::fail_size(size, skip);
  }
  ~RstTestFailAllocation() { rst_test_allocation::fail_size(0); }
  RstTestFailAllocation(const RstTestFailAllocation&) = delete;
  RstTestFailAllocation& operator=(const RstTestFailAllocation&) = delete;
  bool fired() const { return rst_test_allocation::size_failure_fired(); }
};

// Makes each checked allocation of a graph-building create fail in turn, from
// the first until one run needs no failure: every failed create frees what it
// made (the leak check watches), leaves each input with the caller, able to
// start over and deliver its whole image, and a create that still succeeds
// delivers its image (a create of a list: each node its own lines). A run
// without failure must have made more than `least_allocations`.
template <class MakeInputs, class Create>
void rst_test_fail_each_allocation(MakeInputs make_inputs, Create create,
                                   long least_allocations = 20) {
  constexpr bool kList =
      std::is_same_v<std::invoke_result_t<Create, const std::vector<RstTestSource*>&>,
                     std::vector<RstRead*>>;
  for (long nth = 1; nth < 20000; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    std::vector<RstTestSource*> inputs = make_inputs();
    const uint32_t height = RstHeader(*inputs[0]).height;
    RstTestReportScope reports;
    std::vector<RstRead*> nodes;
    rst_test_allocation::fail_nth_nothrow(nth);
    try {
      if constexpr (kList) {
        nodes = create(inputs);
      } else if (RstRead* node = create(inputs)) {
        nodes.push_back(node);
      }
    } catch (const std::bad_alloc&) {
    } catch (const RstStatus&) {
    }
    const bool fired = rst_test_allocation::nothrow_failure_fired();
    rst_test_allocation::fail_nth_nothrow(0);
    if (!nodes.empty()) {
      for (RstRead* node : nodes) {
        EXPECT_EQ(rst_test_read_all(node).size(), kList ? RstHeader(*node).height : height)
            << (reports.errors().empty() ? std::string("no report") : reports.errors().back().text);
      }
      for (RstRead* node : nodes) node->end();
      if (!fired) {
        // The graph is built of many nodes, each with checked allocations.
        EXPECT_GT(nth, least_allocations);
        return;
      }
      continue;
    }
    ASSERT_TRUE(fired) << "the create failed without a failed allocation";
    for (RstTestSource* input : inputs) {
      input->reset();
      EXPECT_EQ(rst_test_read_all(input).size(), height);
      input->end();
    }
  }
  ADD_FAILURE() << "the create never succeeded";
}
