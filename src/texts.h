// Every text the program shows its user, in one place.
#pragma once

// The number field's start value: a product of two 13-digit primes.
constexpr const char* kDefaultNumberText = "28156293808444714733245429";

constexpr const char* kStatusReady = "Ready";
constexpr const char* kStatusWorking = "Working...";

constexpr const char* kErrorCaption = "Error";
// Said when the dialog cannot be made at all (its template, or the desktop).
constexpr const char* kDialogCannotOpenText = "mpdemo: the dialog could not be opened";
constexpr const char* kFactorErrorText = "Pollard's Rho error";
constexpr const char* kNumberIsPrimeText = "Number is prime";
constexpr const char* kNumberTooLongText = "Number too big for Pollard's Rho";
// Misspelt on purpose: the program has always shown this caption, and
// people look for it. Do not correct it.
constexpr const char* kNumberTooLongCaption = "Number to big";
// Misspelt on purpose, like the caption above; carried by the exception of a
// text that does not parse, never shown (the box says kFactorErrorText).
constexpr const char* kInvalidNumberMessage = "Invalid numner";
