/*
 * Answers from one constant with static lifetime, so callers may keep the returned reference.
 */
#include "runtime/host_docs.h"

namespace ranklist {

const HostDocs& hostDocs() {
  static constexpr HostDocs kDocs{"LICENSE.TXT", "README.TXT beside ranklist.exe",
                                  "CON, PRN, AUX, NUL, COM1-9 or LPT1-9"};
  return kDocs;
}

}  // namespace ranklist
