// No blocks on processors without the vectors for them: the conversions go
// a character at a time and by runs of one kind.
#include "source/conversion_blocks.h"

bool conversion_uses_blocks = false;

void convert_blocks(const internal_form::byte *&, const internal_form::byte *, internal_form::byte *&, std::size_t,
                    bool, const internal_form::byte (&)[3])
{
}

void decode_blocks(const internal_form::byte *&, const internal_form::byte *, internal_form::byte *&,
                   internal_form::byte *)
{
}
