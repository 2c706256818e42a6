#pragma once

#include <string>
#include <string_view>

// Where a work file that could not be fully rebuilt is kept: ".incomplete"
// before the extension (photo.jpg gives photo.incomplete.jpg), or at the end
// when the name has no extension of at most four characters after its dot
// (notes.backup gives notes.backup.incomplete). Paths of 1013 characters or
// more get ".incomp", so the name still fits a 1024-character buffer.
// Numbers above 1 follow the tag, for when the plain name is taken
// (photo.incomplete.2.jpg).
void incomplete_name(std::u16string_view path, int number, std::u16string& out);
