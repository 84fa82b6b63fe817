// SPDX-License-Identifier: GPL-3.0-or-later
#include "MergeDuplicates.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Each round merges one more level of nesting: font program, descriptor,
// font, resources, form. The manuals tried settle within three.
constexpr int kMaxRounds = 8;

struct ObjGenHash
{
    size_t operator()(const QPDFObjGen& og) const
    {
        return std::hash<long long>()((static_cast<long long>(og.getObj()) << 16) ^ og.getGen());
    }
};

using ObjectSet = std::unordered_set<QPDFObjGen, ObjGenHash>;
using Replacements = std::unordered_map<QPDFObjGen, QPDFObjectHandle, ObjGenHash>;
using Objects = std::vector<QPDFObjectHandle>;

// Hands `visit` each reference that `object` holds, itself or within its
// direct dictionaries and arrays, with whether a /Resources entry lies on the
// way there. A reference that `visit` changes is written back.
template <typename Visit>
void forEachReference(QPDFObjectHandle object, Visit&& visit)
{
    struct Step
    {
        QPDFObjectHandle object;
        bool viaResources;
    };
    std::vector<Step> steps{{object.isStream() ? object.getDict() : object, false}};
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        auto reach = [&](QPDFObjectHandle child, bool viaResources, auto&& writeBack) {
            if (child.isIndirect()) {
                QPDFObjectHandle target = child;
                visit(target, viaResources);
                if (target.getObjGen() != child.getObjGen())
                    writeBack(target);
            } else if (child.isDictionary() || child.isArray()) {
                steps.push_back({child, viaResources});
            }
        };
        QPDFObjectHandle holder = step.object;
        if (holder.isDictionary()) {
            for (const std::string& key : holder.getKeys())
                reach(holder.getKey(key), step.viaResources || key == "/Resources",
                      [&](const QPDFObjectHandle& to) { holder.replaceKey(key, to); });
        } else if (holder.isArray()) {
            const int count = holder.getArrayNItems();
            for (int i = 0; i < count; ++i)
                reach(holder.getArrayItem(i), step.viaResources,
                      [&](const QPDFObjectHandle& to) { holder.setArrayItem(i, to); });
        }
    }
}

struct Reachable
{
    Objects all;       // every object the trailer leads to
    Objects mergeable; // those reached only through resources
};

Reachable findReachable(QPDF& pdf)
{
    Reachable found;
    ObjectSet identityBearing;
    Objects resourceRoots;
    Objects pending;
    // Whatever is reached without passing a /Resources entry may be referred
    // to by identity: a page, an annotation, a field, an outline item.
    auto identityStep = [&](const QPDFObjectHandle& ref, bool viaResources) {
        if (viaResources) {
            resourceRoots.push_back(ref);
        } else if (identityBearing.insert(ref.getObjGen()).second) {
            pending.push_back(ref);
            found.all.push_back(ref);
        }
    };
    forEachReference(pdf.getTrailer(), identityStep);
    while (!pending.empty()) {
        const QPDFObjectHandle next = pending.back();
        pending.pop_back();
        forEachReference(next, identityStep);
    }

    ObjectSet resourceOnly;
    auto resourceStep = [&](QPDFObjectHandle ref, bool) {
        const QPDFObjGen og = ref.getObjGen();
        if (identityBearing.count(og) == 0 && resourceOnly.insert(og).second) {
            pending.push_back(ref);
            found.all.push_back(ref);
            if (ref.isStream() || ref.isDictionary() || ref.isArray())
                found.mergeable.push_back(ref);
        }
    };
    for (const QPDFObjectHandle& root : resourceRoots)
        resourceStep(root, true);
    while (!pending.empty()) {
        const QPDFObjectHandle next = pending.back();
        pending.pop_back();
        forEachReference(next, resourceStep);
    }
    // The first of a set of copies is the one kept, whatever order the walk
    // took.
    std::sort(found.mergeable.begin(), found.mergeable.end(),
              [](const QPDFObjectHandle& a, const QPDFObjectHandle& b) {
                  return a.getObjGen() < b.getObjGen();
              });
    return found;
}

// The object as text, references as "n g R". /Length is left out: it only
// says how the data was stored.
std::string canonicalForm(QPDFObjectHandle object)
{
    if (!object.isStream())
        return object.unparseResolved();
    QPDFObjectHandle dict = object.getDict().shallowCopy();
    dict.removeKey("/Length");
    return "stream " + dict.unparse();
}

std::string sha256(const Buffer& data)
{
    auto crypto = QPDFCryptoProvider::getImpl();
    crypto->SHA2_init(256);
    crypto->SHA2_update(data.getBuffer(), data.getSize());
    crypto->SHA2_finalize();
    return crypto->SHA2_digest();
}

bool sameData(QPDFObjectHandle a, QPDFObjectHandle b)
{
    const auto first = a.getRawStreamData();
    const auto second = b.getRawStreamData();
    return first->getSize() == second->getSize()
           && std::memcmp(first->getBuffer(), second->getBuffer(), first->getSize()) == 0;
}

class Merger
{
public:
    explicit Merger(QPDF& pdf)
        : m_pdf(pdf)
        , m_reachable(findReachable(pdf))
    {
    }

    int run()
    {
        int merged = 0;
        for (int round = 0; round < kMaxRounds; ++round) {
            const Replacements copies = findCopies();
            if (copies.empty())
                break;
            redirect(copies);
            merged += static_cast<int>(copies.size());
        }
        return merged;
    }

private:
    // Maps each copy to the object kept in its place.
    Replacements findCopies()
    {
        const Objects& candidates = m_reachable.mergeable;
        std::vector<std::string> forms;
        std::unordered_map<std::string, int> uses;
        forms.reserve(candidates.size());
        for (const QPDFObjectHandle& object : candidates)
            ++uses[forms.emplace_back(canonicalForm(object))];

        Replacements copies;
        std::unordered_map<std::string, Objects> kept;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (uses[forms[i]] < 2)
                continue;
            QPDFObjectHandle object = candidates[i];
            const bool stream = object.isStream();
            Objects& same = kept[stream ? forms[i] + dataDigest(object) : forms[i]];
            // Equal digests are not yet equal data.
            const auto match = std::find_if(same.begin(), same.end(), [&](const auto& other) {
                return !stream || sameData(other, object);
            });
            if (match == same.end())
                same.push_back(object);
            else
                copies.emplace(object.getObjGen(), *match);
        }
        return copies;
    }

    void redirect(const Replacements& copies)
    {
        auto toKept = [&](QPDFObjectHandle& ref, bool) {
            const auto found = copies.find(ref.getObjGen());
            if (found != copies.end())
                ref = found->second;
        };
        forEachReference(m_pdf.getTrailer(), toKept);
        auto isCopy = [&](const QPDFObjectHandle& o) { return copies.count(o.getObjGen()) > 0; };
        Objects& all = m_reachable.all;
        all.erase(std::remove_if(all.begin(), all.end(), isCopy), all.end());
        for (const QPDFObjectHandle& object : all)
            forEachReference(object, toKept);
        Objects& mergeable = m_reachable.mergeable;
        mergeable.erase(std::remove_if(mergeable.begin(), mergeable.end(), isCopy),
                        mergeable.end());
    }

    // Stream data stays the same from round to round; it is read once.
    const std::string& dataDigest(QPDFObjectHandle stream)
    {
        const QPDFObjGen og = stream.getObjGen();
        auto found = m_digests.find(og);
        if (found == m_digests.end())
            found = m_digests.emplace(og, sha256(*stream.getRawStreamData())).first;
        return found->second;
    }

    QPDF& m_pdf;
    Reachable m_reachable;
    std::unordered_map<QPDFObjGen, std::string, ObjGenHash> m_digests;
};

} // namespace

int MergeDuplicates(QPDF& pdf)
{
    return Merger(pdf).run();
}

std::vector<QPDFObjectHandle> ReachableObjects(QPDF& pdf)
{
    return findReachable(pdf).all;
}
