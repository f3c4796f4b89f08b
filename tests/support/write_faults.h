// Makes one step of a whole-file write fail, for tests proving that a store
// keeps its previous file whole whichever step fails.
#pragma once

#include <cerrno>

#include "platform/files.h"

namespace ombrevale::test {

class FailAt final : public WriteFaults {
  public:
    explicit FailAt(WriteStep step, int code = EIO) : step_(step), code_(code) {}
    int before(WriteStep step) override { return step == step_ ? code_ : 0; }

  private:
    WriteStep step_;
    int code_;
};

// Every step of a write, for table tests over all of them.
inline constexpr WriteStep kAllWriteSteps[] = {WriteStep::Create, WriteStep::Write,
                                               WriteStep::Flush, WriteStep::Place};

}  // namespace ombrevale::test
