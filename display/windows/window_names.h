/*
 * The window titles, used to create, move, find and close windows.
 */
#pragma once

namespace objcount {

constexpr const char* ORIG_WINDOW = "Orig";
constexpr const char* RESULT_WINDOW = "Result";

}  // namespace objcount
