#include "raster/core/RstRoot.h"

#include <algorithm>
#include <new>

#include "raster/core/RstStatus.h"

namespace {

bool contains(const std::vector<RstRoot*>& list, const RstRoot* node) {
  return std::find(list.begin(), list.end(), node) != list.end();
}

// Removes the first occurrence; a node linked twice is released twice.
void erase_one(std::vector<RstRoot*>& list, const RstRoot* node) {
  auto it = std::find(list.begin(), list.end(), node);
  if (it != list.end()) list.erase(it);
}

void erase_all(std::vector<RstRoot*>& list, const RstRoot* node) {
  list.erase(std::remove(list.begin(), list.end(), node), list.end());
}

// Used while splicing a node out in its destructor: when the list cannot grow,
// the edge is left out (the graph stays consistent, it only loses the link).
void append_unique(std::vector<RstRoot*>& list, RstRoot* node) {
  if (contains(list, node)) return;
  try {
    list.push_back(node);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

// Keeps a node alive for the extent of a scope; the deletion of a node that
// ended meanwhile happens when the last pin goes.
class RstRoot::Pin {
 public:
  explicit Pin(RstRoot* node) : node_(node) { node_->pin(); }
  ~Pin() { node_->unpin(); }
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;

 private:
  RstRoot* node_;
};

RstRoot::RstRoot(RstRoot* input) {
  if (input) add_link(input);
}

RstRoot::~RstRoot() {
  for (RstRoot* in : inputs_) {
    erase_all(in->outputs_, this);
    erase_all(in->attached_outputs_, this);
    for (RstRoot* out : outputs_) {
      if (out != in) append_unique(in->outputs_, out);
    }
  }
  for (RstRoot* out : outputs_) {
    erase_all(out->inputs_, this);
    erase_all(out->attached_inputs_, this);
    for (RstRoot* in : inputs_) {
      if (in != out) append_unique(out->inputs_, in);
    }
  }
}

bool RstRoot::initiate() { return true; }

bool RstRoot::initiate_once() {
  if (initiated_) return true;
  initiated_ = true;
  return initiate();
}

bool rst_initiate_once(RstRoot* node) { return node && node->initiate_once(); }

void RstRoot::add_link(RstRoot* input) {
  if (!input) return;
  // Make room in all four lists first, so that a failed allocation leaves no
  // half-made link behind.
  inputs_.reserve(inputs_.size() + 1);
  attached_inputs_.reserve(attached_inputs_.size() + 1);
  input->outputs_.reserve(input->outputs_.size() + 1);
  input->attached_outputs_.reserve(input->attached_outputs_.size() + 1);
  inputs_.push_back(input);
  attached_inputs_.push_back(input);
  input->outputs_.push_back(this);
  input->attached_outputs_.push_back(this);
}

void RstRoot::release_by(RstRoot* output) {
  erase_one(attached_outputs_, output);
  erase_one(output->attached_inputs_, this);
}

void RstRoot::unlink_inputs() {
  for (RstRoot* in : inputs_) {
    erase_all(in->outputs_, this);
    erase_all(in->attached_outputs_, this);
  }
  inputs_.clear();
  attached_inputs_.clear();
}

void RstRoot::destroy() { dying_ = true; }

void RstRoot::unpin() {
  if (--pins_ == 0 && dying_) delete this;
}

void RstRoot::end(RstRoot* from) {
  if (dying_ || !from) return;
  Pin pin(this);
  switch (life_state_) {
    case kHeld:
      // Nothing is deleted while a guard holds the node.
      if (from != this) {
        if (contains(outputs_, from)) release_by(from);
        if (!attached_outputs_.empty()) return;
      }
      life_state_ = kEndDeferred;
      return;
    case kEndDeferred:
      if (from == this) {
        end_links();
        destroy();
      } else if (contains(outputs_, from)) {
        release_by(from);
      }
      return;
    default:
      break;
  }
  if (from != this && contains(outputs_, from)) {
    // An output lets go of this node.
    release_by(from);
    if (!attached_outputs_.empty()) return;
    end_links();
    destroy();
    return;
  }
  if (from == this) {
    if (!outputs_.empty()) {
      // Deleted from within, when the last attached output lets go.
      end_outputs();
      return;
    }
    end_links();
    destroy();
    return;
  }
  // An input tells this node to end. A sender that is no neighbour is ignored.
  if (!contains(inputs_, from)) return;
  from->end(this);
  if (dying_ || !attached_inputs_.empty()) return;
  if (!outputs_.empty()) {
    end_outputs();
    return;
  }
  destroy();
}

void RstRoot::end_links() {
  // A copy, because inputs that delete themselves splice this list. An input
  // that has left it since is no longer alive and is skipped.
  const std::vector<RstRoot*> inputs = inputs_;
  for (size_t i = inputs.size(); i-- > 0;) {
    if (contains(inputs_, inputs[i])) inputs[i]->end(this);
  }
}

void RstRoot::end_outputs() {
  Pin pin(this);
  const std::vector<RstRoot*> outputs = outputs_;
  for (size_t i = outputs.size(); i-- > 0;) {
    RstRoot* out = outputs[i];
    if (contains(outputs_, out) && !contains(attached_outputs_, out)) out->end(this);
  }
  // Each answer normally removes the output from the attached list, so the
  // list is read afresh at every step.
  const size_t attached = attached_outputs_.size();
  for (size_t i = attached; i-- > 0;) {
    if (i < attached_outputs_.size()) attached_outputs_[i]->end(this);
  }
}

void RstRoot::create_event(int event) {
  if (dying_) return;
  Pin pin(this);
  switch (life_state_) {
    case kIdle:
      if (event == kBegin) {
        ++guard_count_;
        life_state_ = kHeld;
      }
      return;
    case kHeld:
      if (event == kBegin) {
        ++guard_count_;
      } else if (event == kCommit) {
        if (--guard_count_ <= 0) {
          guard_count_ = 0;
          life_state_ = kIdle;
        }
      } else if (event == kAbort) {
        guard_count_ = 0;
        life_state_ = kAborted;
      }
      return;
    case kEndDeferred:
      if (event == kCommit) {
        if (--guard_count_ <= 0) {
          guard_count_ = 0;
          end(this);
        }
      } else if (event == kAbort) {
        guard_count_ = 0;
        life_state_ = kAborted;
      }
      return;
    default:
      return;
  }
}

void RstEnd::operator()(RstRoot* node) const {
  if (!node) return;
  try {
    node->end();
  } catch (const RstStatus&) {
  }
}
