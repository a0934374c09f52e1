#pragma once
// Ordering names ignoring case, the Czech way: letters with a diacritic sort with their base letter
// (á with a, ď with d, ů with u) except č, ř, š, ž, which follow c, r, s, z, and "ch", which follows
// h. Names equal that way are ordered by their accents and then by case, so the order is total.
// Built on letter_case.h; it needs no locale and gives the same order on every machine.
#include <string>

namespace core {

// Appends the name's sort key: the names' keys compare, code by code, in the order described
// above (before accents and case are looked at). Computed once per name so sorting many names
// costs one key each, not a re-fold per comparison.
void AppendNameKey(const std::wstring& name, std::u32string& keys);

// The tie-break for names whose keys are equal: accents, then case. Negative, zero or positive.
int CompareEqualKeyNames(const std::wstring& a, const std::wstring& b);

}  // namespace core
