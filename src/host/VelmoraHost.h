// The block behind a host's block record, for code that lives beside the
// exports (the tests and the benchmarks link the exports statically).
#pragma once

namespace velmora {

class TForm1;

// The live window of a block record, or nullptr for a record without one.
TForm1* FindBlockForm(const void* blockRecord);

}  // namespace velmora
