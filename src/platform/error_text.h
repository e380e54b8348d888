#pragma once
// What the system said went wrong, in French, for the messages the user reads: every error number
// of the system has its text (the rare ones say their number), never the system's English.
#include <exception>
#include <string>
#include <system_error>

namespace velinor {

std::string ErrorText(int error);
// The text of an error code of the system or generic category; others keep their own message.
std::string ErrorText(const std::error_code& error);
// The text of an exception caught at a boundary: the system's errors (std::filesystem's too, with
// their paths) and a lack of memory in French, any other exception's own message.
std::string ExceptionText(const std::exception& e);

}  // namespace velinor
