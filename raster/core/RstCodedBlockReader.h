// Mark of a reader whose reads hand out blocks of coded bytes as they were
// stored, not image lines. A writer tests a link for it to copy such data
// unchanged (or to refuse it) without depending on the reader that has it.
#pragma once

class RstCodedBlockReader {
 public:
  virtual ~RstCodedBlockReader() = default;
};
