/*
 * Follows the lifetime of shared objects through a counter that each Tracked raises in its
 * destructor. The counter lives outside the object, so a test can still read it after deletion and
 * see both when the object died and that it died once. Inner scopes end the handles before the
 * last check.
 */
#include "raster/core/CountedPointer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Tracked {
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  // Virtual because the handle deletes through Tracked*, even when the object is a DerivedTracked.
  virtual ~Tracked() { ++*deaths_; }
  int* deaths_;
};

struct DerivedTracked : Tracked {
  using Tracked::Tracked;
};

TEST(CountedPointer, EmptyHandleHasNoCount) {
  CountedPointer<Tracked> p;
  EXPECT_FALSE(p);
  EXPECT_EQ(p.use_count(), 0);
  CountedPointer<Tracked> q(nullptr);
  EXPECT_FALSE(q);
  EXPECT_EQ(q.use_count(), 0);
}

TEST(CountedPointer, LastReleaseDeletesThroughVirtualDestructor) {
  int deaths = 0;
  {
    CountedPointer<Tracked> a(new DerivedTracked(&deaths));
    EXPECT_EQ(a.use_count(), 1);
    {
      CountedPointer<Tracked> b = a;
      EXPECT_EQ(a.use_count(), 2);
      EXPECT_EQ(b.get(), a.get());
    }
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(CountedPointer, AssignmentSharesNewAndReleasesOld) {
  int deaths_old = 0, deaths_new = 0;
  CountedPointer<Tracked> held(new Tracked(&deaths_old));
  CountedPointer<Tracked> other(new Tracked(&deaths_new));
  held = other;
  EXPECT_EQ(deaths_old, 1);
  EXPECT_EQ(other.use_count(), 2);
  held = held;  // self-assignment changes nothing
  EXPECT_EQ(other.use_count(), 2);
  // Both handles share one object here: the move empties other and drops held's earlier reference,
  // taking the count from 2 to 1.
  held = std::move(other);
  EXPECT_FALSE(other);
  EXPECT_EQ(held.use_count(), 1);
  held.reset();
  EXPECT_EQ(deaths_new, 1);
}

TEST(CountedPointer, CopiesOnManyThreadsCountExactly) {
  int deaths = 0;
  {
    CountedPointer<Tracked> shared(new Tracked(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // Captured by value, so each thread owns a handle of its own; all of these are gone after
      // the joins.
      threads.emplace_back([shared] {
        for (int i = 0; i < 10000; ++i) {
          CountedPointer<Tracked> copy = shared;
          (void)copy;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.use_count(), 1);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(CountedPointer, MakeCountedBuildsObject) {
  int deaths = 0;
  {
    auto p = make_counted<Tracked>(&deaths);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->deaths_, &deaths);
  }
  EXPECT_EQ(deaths, 1);
}

}  // namespace
