// SPDX-License-Identifier: MIT
// Text from outside the program (a path, a name the module gave) as it is
// shown on a terminal: every control character escaped, so that no byte of
// a name moves the cursor, changes the colours or retitles the window.
#pragma once

#include <string>
#include <string_view>

namespace stars_probe {

// `text` with its control characters written as escapes: tab, line feed
// and carriage return as \t, \n and \r, the other C0 controls, DEL and a
// byte 0x80 to 0x9F that is not part of a UTF-8 character as \xHH, and the
// C1 controls in UTF-8 (U+0080 to U+009F) as \u00HH.  Everything else,
// letters of any script and bytes that are not UTF-8 at all (a name in
// Latin-1), is left as it is.  Escaping its own result changes nothing.
// Every path and every name from the module that stars-probe prints goes
// through this.
std::string printable_text(std::string_view text);

} // namespace stars_probe
