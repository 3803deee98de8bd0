// The parts of an If statement after its word, as its form " (%x) [&!Then& (%x)] [&!Else& (%x)]\"
// matches them: the condition and the one-line Then and Else expressions.
#pragma once

#include <cstdint>

#include "base/e_stream_wide_string.h"
#include "base/e_wide_string.h"

namespace flow {

// The If statement's form, compiled once; null when it did not compile.
const EStreamWideString::EUsage* IfStatementUsage();

// Whether the whole rest of the statement (from its first non-space character, trailing
// spaces included) is the condition: it holds no "then" or "else" anywhere, which is what the
// form then matches. When it is, *start is that character and the position the text's end;
// otherwise the position stays. A rest with nothing in it is left to the form.
bool ConditionIsTheRest(EStreamWideString& statement, std::uint32_t* start);

// Reads the parts from the statement's position (the Then and Else parts empty when absent)
// and leaves the position where the match ended. False when the text does not have the form.
bool SplitIfStatement(EStreamWideString& statement, EWideString& condition, EWideString& thenPart,
                      EWideString& elsePart);

}  // namespace flow
