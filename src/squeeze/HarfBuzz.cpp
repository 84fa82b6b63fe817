// SPDX-License-Identifier: GPL-3.0-or-later
#include "HarfBuzz.h"

#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace {

// The subsetter's library; it brings HarfBuzz itself.
constexpr char kLibrary[] = "libharfbuzz-subset.so.0";

// Looks up `name` in the opened library and throws, naming the library and the symbol, when it is
// absent. The address is carried into the function pointer by memcpy; the static_assert stops the
// build on a platform where the two sizes differ.
template <typename Function>
void resolve(void* library, const char* name, Function& function)
{
    void* found = ::dlsym(library, name);
    if (!found)
        throw std::runtime_error(std::string(kLibrary) + " has no " + name);
    static_assert(sizeof function == sizeof found);
    std::memcpy(&function, &found, sizeof function);
}

// RTLD_LAZY binds each function on its first call, and RTLD_LOCAL keeps the library's symbols from
// serving later loads. All fifteen members are resolved, and any missing one throws, so a returned
// HarfBuzz never holds a null pointer.
HarfBuzz load()
{
    // Never unloaded: the process ends with its job.
    void* library = ::dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        // dlerror may return null, so a fixed reason stands in for it in the message.
        const char* why = ::dlerror();
        throw std::runtime_error(std::string(kLibrary)
                                 + " could not be loaded: " + (why ? why : "no reason given"));
    }
    // Value-initialised, so every pointer starts null until resolve fills it.
    HarfBuzz hb{};
    resolve(library, "hb_blob_create", hb.blobCreate);
    resolve(library, "hb_blob_destroy", hb.blobDestroy);
    resolve(library, "hb_blob_get_data", hb.blobGetData);
    resolve(library, "hb_face_create", hb.faceCreate);
    resolve(library, "hb_face_destroy", hb.faceDestroy);
    resolve(library, "hb_face_reference_table", hb.faceReferenceTable);
    resolve(library, "hb_font_create", hb.fontCreate);
    resolve(library, "hb_font_destroy", hb.fontDestroy);
    resolve(library, "hb_font_get_glyph_name", hb.fontGetGlyphName);
    resolve(library, "hb_set_add_range", hb.setAddRange);
    resolve(library, "hb_subset_input_create_or_fail", hb.subsetInputCreateOrFail);
    resolve(library, "hb_subset_input_destroy", hb.subsetInputDestroy);
    resolve(library, "hb_subset_input_glyph_set", hb.subsetInputGlyphSet);
    resolve(library, "hb_subset_input_set_flags", hb.subsetInputSetFlags);
    resolve(library, "hb_subset_or_fail", hb.subsetOrFail);
    return hb;
}

} // namespace

// A function-local static is initialised once even when threads call at the same time; callers
// that arrive during the load wait for it.
const HarfBuzz& LoadedHarfBuzz()
{
    // Tried again on the next call when it threw.
    static const HarfBuzz loaded = load();
    return loaded;
}
