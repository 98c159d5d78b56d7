// The one Qt-free text table: the caption and text of every message the engine reports, and the
// parts its texts are made of. The window, the command line and both stubs render through it,
// so a translation fills this table alone. C++ standard library only: the Windows stub's
// sub-build compiles it too.
//
// A text's places are %1 to %9, filled with the message's (or part's) arguments in order; an
// argument not given is empty. Numbers are written in plain decimal digits.
#pragma once

#include "EngineMessage.h"

#include <string>

// The message's text, with its parts and arguments filled in.
std::string MessageText(const TEngineMessage& message);
// The message box's caption. A message the engine gives without an icon is a plain note and
// has none.
std::string MessageCaption(const TEngineMessage& message);
// A part of the table with its arguments filled in: the engine's report lines, and texts of the
// stubs' own.
std::string MessagePartText(TMessagePart part, std::vector<TMessageArgument> arguments = {});
// One argument as the message would show it: a part of the table with its own arguments filled
// in, a number's digits, or the text itself. For the engine's refusals that are thrown rather
// than reported, and for its report lines.
std::string MessageArgumentText(const TMessageArgument& argument);
