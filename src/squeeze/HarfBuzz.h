// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <hb-subset.h>

// The few HarfBuzz functions the font programs use, loaded the first time one
// is needed. The helper starts afresh for every job and most jobs carry no
// CFF program, so it does not load HarfBuzz and the libraries HarfBuzz brings
// (FreeType, Graphite, PNG, Brotli) at each start.
struct HarfBuzz
{
    decltype(&hb_blob_create) blobCreate;
    decltype(&hb_blob_destroy) blobDestroy;
    decltype(&hb_blob_get_data) blobGetData;
    decltype(&hb_face_create) faceCreate;
    decltype(&hb_face_destroy) faceDestroy;
    decltype(&hb_face_reference_table) faceReferenceTable;
    decltype(&hb_font_create) fontCreate;
    decltype(&hb_font_destroy) fontDestroy;
    decltype(&hb_font_get_glyph_name) fontGetGlyphName;
    decltype(&hb_set_add_range) setAddRange;
    decltype(&hb_subset_input_create_or_fail) subsetInputCreateOrFail;
    decltype(&hb_subset_input_destroy) subsetInputDestroy;
    decltype(&hb_subset_input_glyph_set) subsetInputGlyphSet;
    decltype(&hb_subset_input_set_flags) subsetInputSetFlags;
    decltype(&hb_subset_or_fail) subsetOrFail;
};

// HarfBuzz, loaded on the first call; throws std::runtime_error when the
// system's library cannot be loaded.
const HarfBuzz& LoadedHarfBuzz();
