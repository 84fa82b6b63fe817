// SPDX-License-Identifier: GPL-3.0-or-later
// tollhaven-squeeze IN OUT [IN OUT ...]
// tollhaven-squeeze            (reads IN NUL OUT NUL pairs from its input and
//                               answers each with a line "ok" or "failed")
//
// Rewrites each IN losslessly into OUT with qpdf: objects packed into object
// streams and Flate streams compressed anew. Pages, images and fonts stay
// exactly as they are. It runs as a process of its own
// so that the program can end it when a hostile file makes it take too long,
// and so that running out of memory ends only this process. An OUT appears
// only when its rewrite is complete. Exits 0 when every rewrite succeeded.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <sys/resource.h>

namespace {

// Enough for any sane document; a file that needs more is not worth it.
constexpr rlim_t kMemoryLimit = rlim_t(2) << 30;

bool rewrite(const std::string& in, const std::string& out)
{
    const std::string partial = out + ".part";
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(in.c_str());
        QPDFWriter writer(pdf, partial.c_str());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setCompressStreams(true);
        writer.setDecodeLevel(qpdf_dl_generalized);
        writer.setRecompressFlate(true);
        writer.write();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), error.what());
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), out.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && argc % 2 == 0) {
        std::fprintf(stderr, "usage: tollhaven-squeeze [IN OUT ...]\n");
        return 2;
    }
#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer reserves far more address space than this.
    const rlimit limit{kMemoryLimit, kMemoryLimit};
    setrlimit(RLIMIT_AS, &limit);
#endif
    if (argc == 1) {
        // One process serves a whole run, so that no rewrite waits for a
        // process to start. Names are NUL-terminated: they may hold anything
        // else.
        std::string in;
        std::string out;
        while (std::getline(std::cin, in, '\0') && std::getline(std::cin, out, '\0')) {
            std::cout << (rewrite(in, out) ? "ok" : "failed") << std::endl;
        }
        return 0;
    }
    bool allDone = true;
    for (int i = 1; i + 1 < argc; i += 2)
        allDone = rewrite(argv[i], argv[i + 1]) && allDone;
    return allDone ? 0 : 1;
}
