// Base of every pipeline node: the two-way link lists, the life state driven
// by create guards, and the end protocol that tears a pipeline down from any
// of its nodes.
//
// A node owns none of its neighbours as objects; the end protocol deletes:
// end() on a node ends its outputs first, a node left with no attached output
// ends its inputs (last first) and deletes itself. Destructors are protected;
// only end() deletes. A node is never deleted while one of its own end() calls
// is still running or while a create guard lists it: the deletion is put off
// until the last of them returns.
//
// A class that overrides end(RstRoot*) adds `using RstRoot::end;` so that
// end() stays callable on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RstHeader;

class RstRoot {
 public:
  // Life states.
  static constexpr int32_t kIdle = 0;         // no create guard holds the node
  static constexpr int32_t kHeld = 1;         // held by create guards
  static constexpr int32_t kEndDeferred = 2;  // end asked for while held
  static constexpr int32_t kAborted = 3;      // a create over it failed
  // Events that create guards send.
  static constexpr int kBegin = 1;
  static constexpr int kCommit = 0;
  static constexpr int kAbort = 3;

  RstRoot(const RstRoot&) = delete;
  RstRoot& operator=(const RstRoot&) = delete;

  // Fills `header` with the attributes of this node's output link.
  virtual void header(RstHeader& header) = 0;

  // The end protocol. `from` is this node (a caller's end), one of its outputs
  // releasing it, or one of its inputs telling it to end.
  virtual void end(RstRoot* from);
  void end() { end(this); }

  // Calls initiate() the first time only and returns its result; later calls
  // return true.
  bool initiate_once();

  // Links one more input after the existing ones (both directions).
  void add_link(RstRoot* input);
  // Input 0, or null when the node has none.
  RstRoot* link() const { return input(0); }
  RstRoot* first_link() const { return input(0); }
  // Input i, or null when there is no such input.
  RstRoot* input(size_t i) const { return i < inputs_.size() ? inputs_[i] : nullptr; }

  // Sends end(this) to every input, last input first.
  void end_links();
  // Sends end(this) to the outputs: first those that have released this node,
  // then the attached ones, each pass from the last down.
  void end_outputs();
  // Life-state machine driven by create guards (kBegin, kCommit, kAbort).
  void create_event(int event);

  bool initiated() const { return initiated_; }
  int32_t guard_count() const { return guard_count_; }
  int32_t life_state() const { return life_state_; }
  const std::vector<RstRoot*>& inputs() const { return inputs_; }
  const std::vector<RstRoot*>& outputs() const { return outputs_; }
  const std::vector<RstRoot*>& attached_inputs() const { return attached_inputs_; }
  const std::vector<RstRoot*>& attached_outputs() const { return attached_outputs_; }

 protected:
  RstRoot() = default;
  // Links `input` as input 0; a null input is not linked.
  explicit RstRoot(RstRoot* input);
  // Splices the node out of the graph: its inputs take its outputs and its
  // outputs take its inputs.
  virtual ~RstRoot();

  // One-time preparation after construction. Default: true.
  virtual bool initiate();

 private:
  friend class RstCreateGuard;
  class Pin;

  // `output` lets go of this node: removed from the attached lists both ways.
  void release_by(RstRoot* output);
  // Removes every link to the inputs, both ways, without ending anything.
  void unlink_inputs();
  // Marks the node for deletion once no end() call or guard holds it.
  void destroy();
  void pin() { ++pins_; }
  void unpin();

  bool initiated_ = false;
  int32_t guard_count_ = 0;
  int32_t life_state_ = kIdle;
  std::vector<RstRoot*> inputs_;
  std::vector<RstRoot*> outputs_;
  std::vector<RstRoot*> attached_outputs_;
  std::vector<RstRoot*> attached_inputs_;
  int32_t pins_ = 0;
  bool dying_ = false;
};

// The same as node->initiate_once(), for chains assembled outside a create.
bool rst_initiate_once(RstRoot* node);

// Deleter for std::unique_ptr<T, RstEnd>: ends the chain held. A failure that
// ending reports has already gone to the status centre; it is not thrown out
// of the deleter.
struct RstEnd {
  void operator()(RstRoot* node) const;
};
