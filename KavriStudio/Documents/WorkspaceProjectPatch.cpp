#include "Documents/WorkspaceProjectPatch.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <set>
#include <type_traits>
#include <unordered_set>

#include "Model/ProjectValidation.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri::WorkspaceProjectPatch {

// ---- values ----

const Value::Object* Value::object() const {
    auto* node = std::get_if<std::shared_ptr<const Object>>(&data);
    return node ? node->get() : nullptr;
}

const Value::Array* Value::array() const {
    auto* node = std::get_if<std::shared_ptr<const Array>>(&data);
    return node ? node->get() : nullptr;
}

bool operator==(const Value& a, const Value& b) {
    if (a.data.index() != b.data.index()) return false;
    if (const auto* x = a.object()) {
        const auto* y = b.object();
        return x == y || *x == *y;
    }
    if (const auto* x = a.array()) {
        const auto* y = b.array();
        return x == y || *x == *y;
    }
    return a.data == b.data;
}

Value fromJson(const Json& json) {
    switch (json.type()) {
    case Json::value_t::object: {
        Value::Object object;
        for (const auto& [key, member] : json.items()) object.emplace(key, fromJson(member));
        return Value(std::move(object));
    }
    case Json::value_t::array: {
        Value::Array array;
        array.reserve(json.size());
        for (const auto& element : json) array.push_back(fromJson(element));
        return Value(std::move(array));
    }
    case Json::value_t::string: return Value(json.get<std::string>());
    case Json::value_t::boolean: return Value(json.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return Value(json.get<double>());
    default: return Value(nullptr);
    }
}

Json toJson(const Value& value) {
    if (const auto* object = value.object()) {
        Json out = Json::object();
        for (const auto& [key, member] : *object) out[key] = toJson(member);
        return out;
    }
    if (const auto* array = value.array()) {
        Json out = Json::array();
        for (const auto& element : *array) out.push_back(toJson(element));
        return out;
    }
    if (const auto* text = value.string()) return Json(*text);
    if (const auto* number = value.number()) {
        constexpr double kLimit = 9.2e18;  // inside the int64 range
        if (std::trunc(*number) == *number && std::fabs(*number) < kLimit) return Json(static_cast<std::int64_t>(*number));
        return Json(*number);
    }
    if (const auto* flag = std::get_if<bool>(&value.data)) return Json(*flag);
    return Json(nullptr);
}

bool covers(const KeyPath& prefix, const KeyPath& path) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

namespace {

// No identifier repeats; sorted in one block rather than hashed node by node, as pairs of words.
template <class T>
bool distinctIdentifiers(const CowList<T>& list) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ids;
    ids.reserve(list.size());
    for (const T& element : list) {
        const Uuid::Bytes& b = element.id.bytes();
        std::pair<std::uint64_t, std::uint64_t> words{0, 0};
        for (int k = 0; k < 8; ++k) {
            words.first = words.first << 8 | b[k];
            words.second = words.second << 8 | b[k + 8];
        }
        ids.push_back(words);
    }
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// One list element's value, converted once per operation.
template <class T>
const Value& elementValue(const T& element, const char* key, std::size_t i, ElementValues& elements) {
    auto known = elements.find(&element);
    if (known == elements.end()) {
        Json json;
        try {
            json = json::encode(element);
        } catch (const JsonEncodingError& e) {
            throw e.prefixed("[" + std::to_string(i) + "]").prefixed(key);
        }
        known = elements.emplace(&element, fromJson(json)).first;
    }
    return known->second;
}

// One list element's value, converted anew (for a version of it that lives only for one diff).
template <class T>
Value convertedElement(const T& element, const char* key, std::size_t i) {
    try {
        return fromJson(json::encode(element));
    } catch (const JsonEncodingError& e) {
        throw e.prefixed("[" + std::to_string(i) + "]").prefixed(key);
    }
}

// Two versions of one clip with the members they hold equal set back to their defaults in both.
// Every member codes as a key of its own, so an equal member adds no path either way, and the
// large ones (effects, masks, keyframes, colour graph) then cost no conversion.
void leaveOutEqualMembers(TimelineClip& a, TimelineClip& b) {
    auto drop = [](auto& x, auto& y) {
        if (x == y) {
            x = std::remove_cvref_t<decltype(x)>{};
            y = std::remove_cvref_t<decltype(y)>{};
        }
    };
    drop(a.adjustments, b.adjustments);
    drop(a.keyframes, b.keyframes);
    drop(a.quickMotion, b.quickMotion);
    drop(a.effects, b.effects);
    drop(a.masks, b.masks);
    drop(a.audioEffects, b.audioEffects);
    drop(a.audioAutomation, b.audioAutomation);
    drop(a.audioProcessingRange, b.audioProcessingRange);
    drop(a.layerTracking, b.layerTracking);
    drop(a.multicam, b.multicam);
    drop(a.caption, b.caption);
    drop(a.colorGraph, b.colorGraph);
}

void collectDiff(const Value* a, const Value* b, const KeyPath& path, KeyPaths& out);

// The paths where two versions of one list element (same identifier) differ.
template <class T>
void collectElementDiff(const T& a, const T& b, const char* key, std::size_t i, ElementValues& elements, KeyPaths& out) {
    collectDiff(&elementValue(a, key, i, elements), &elementValue(b, key, i, elements),
                KeyPath{key, "id:" + a.id.toString()}, out);
}

void collectElementDiff(const TimelineClip& a, const TimelineClip& b, const char* key, std::size_t i, ElementValues&,
                        KeyPaths& out) {
    TimelineClip x = a;
    TimelineClip y = b;
    leaveOutEqualMembers(x, y);
    const Value vx = convertedElement(x, key, i);
    const Value vy = convertedElement(y, key, i);
    collectDiff(&vx, &vy, KeyPath{key, "id:" + a.id.toString()}, out);
}

template <class T>
Value listValue(const CowList<T>& list, const char* key, ElementValues& elements, const ElementValues* stubs) {
    Value::Array array;
    array.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const T& element = list[i];
        if (stubs) {
            if (auto stub = stubs->find(&element); stub != stubs->end()) {
                array.push_back(stub->second);
                continue;
            }
        }
        array.push_back(elementValue(element, key, i, elements));
    }
    return Value(std::move(array));
}

// Lists a diff has already compared element by element; they stand as null in both trees.
using ComparedLists = std::set<std::string>;

// The lists are converted element by element (as their coding does), the rest as one document;
// elements found in `stubs` stand as their stub, lists in `compared` as null.
Value projectValue(const StudioProject& project, ElementValues& elements, const ElementValues* stubs,
                   const ComparedLists* compared = nullptr) {
    StudioProject rest = project;
    rest.modified = Date::fromUnixSeconds(0);
    rest.workspace = Workspace::video;
    rest.assets = {};
    rest.layers = {};
    rest.clips = {};
    if (rest.mediaBins) rest.mediaBins = CowList<MediaBin>();
    if (rest.trackStates) rest.trackStates = CowList<TimelineTrackState>();
    Json json;
    to_json(json, rest);
    Value::Object root = *fromJson(json).object();
    auto put = [&](const auto& list, const char* key) {
        root[key] = compared && compared->count(key) ? Value(nullptr) : listValue(list, key, elements, stubs);
    };
    put(project.assets, "assets");
    put(project.layers, "layers");
    put(project.clips, "clips");
    if (project.mediaBins) put(*project.mediaBins, "mediaBins");
    if (project.trackStates) put(*project.trackStates, "trackStates");
    return Value(std::move(root));
}

// An element that two snapshots share is the same value in both, so for a diff it can stand as
// one shared node that carries only its identity: the diff then converts just what changed.
template <class T>
void addSharedStubs(const CowList<T>& before, const CowList<T>& after, ElementValues& stubs) {
    std::unordered_set<const void*> inAfter;
    inAfter.reserve(after.size());
    for (const T& element : after) inAfter.insert(&element);
    for (const T& element : before)
        if (inAfter.count(&element)) stubs.insert_or_assign(&element, Value(Value::Object{{"id", Value(element.id.toString())}}));
}


}  // namespace

Value projectValue(const StudioProject& project, ElementValues& elements) {
    return projectValue(project, elements, nullptr);
}

namespace {

// "2.0" for 2, "2.5" for 2.5: the shortest round-trip form with at least one fractional digit.
std::string decimal(double n) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    std::string text(buffer, result.ptr);
    if (std::isfinite(n) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

KeyPath extended(const KeyPath& path, const std::string& component) {
    KeyPath out = path;
    out.push_back(component);
    return out;
}

// The identity keys of an array in order, with each key's position.
struct Identities {
    std::vector<std::string> keys;
    std::unordered_map<std::string, std::size_t> index;

    bool has(const std::string& key) const { return index.count(key) != 0; }
    const Value* find(const Value::Array& array, const std::string& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &array[it->second];
    }
};

// Absent when an element has no identity key or a key repeats.
std::optional<Identities> identities(const Value::Array& array) {
    Identities out;
    out.keys.reserve(array.size());
    for (const Value& element : array) {
        auto key = identityKey(element);
        if (!key || !out.index.emplace(*key, out.keys.size()).second) return std::nullopt;
        out.keys.push_back(std::move(*key));
    }
    return out;
}

// The keys of `order` that `other` also holds, in `order`'s order.
template <class Set>
std::vector<std::string> keysAlsoIn(const std::vector<std::string>& order, const Set& other) {
    std::vector<std::string> common;
    for (const auto& key : order)
        if (other.count(key)) common.push_back(key);
    return common;
}

bool isCovered(const KeyPath& path, const KeyPaths& protectedPaths) {
    return std::any_of(protectedPaths.begin(), protectedPaths.end(), [&](const KeyPath& p) { return covers(p, path); });
}

bool isOpen(const KeyPath& path, const KeyPaths& protectedPaths) {
    return std::none_of(protectedPaths.begin(), protectedPaths.end(), [&](const KeyPath& p) { return covers(path, p); });
}

}  // namespace

std::optional<std::string> identityKey(const Value& value) {
    const auto* object = value.object();
    if (!object) return std::nullopt;
    auto member = [&](const char* name) -> const Value* {
        auto it = object->find(name);
        return it == object->end() ? nullptr : &it->second;
    };
    if (const Value* id = member("id"); id && id->string()) return "id:" + *id->string();
    if (const Value* band = member("band"); band && band->string()) return "band:" + *band->string();
    const Value* kind = member("kind");
    const Value* index = member("index");
    if (kind && kind->string() && index && index->number()) return "track:" + *kind->string() + ":" + decimal(*index->number());
    return std::nullopt;
}

// ---- diff ----

namespace {

void collectDiff(const Value* a, const Value* b, const KeyPath& path, KeyPaths& out);

void collectArrayDiff(const Value::Array& a, const Value::Array& b, const KeyPath& path, KeyPaths& out) {
    auto keysA = identities(a);
    auto keysB = identities(b);
    if (!keysA || !keysB) {
        out.insert(path);
        return;
    }
    for (const auto& key : keysA->keys) collectDiff(keysA->find(a, key), keysB->find(b, key), extended(path, key), out);
    for (const auto& key : keysB->keys)
        if (!keysA->has(key)) collectDiff(nullptr, keysB->find(b, key), extended(path, key), out);
    if (keysAlsoIn(keysA->keys, keysB->index) != keysAlsoIn(keysB->keys, keysA->index))
        out.insert(extended(path, kOrderComponent));
}

void collectDiff(const Value* a, const Value* b, const KeyPath& path, KeyPaths& out) {
    if (!a && !b) return;
    if (a && b && *a == *b) return;
    if (a && b && a->object() && b->object()) {
        const auto& x = *a->object();
        const auto& y = *b->object();
        for (const auto& [key, value] : x) {
            auto other = y.find(key);
            collectDiff(&value, other == y.end() ? nullptr : &other->second, extended(path, key), out);
        }
        for (const auto& [key, value] : y)
            if (!x.count(key)) collectDiff(nullptr, &value, extended(path, key), out);
        return;
    }
    if (a && b && a->array() && b->array()) return collectArrayDiff(*a->array(), *b->array(), path, out);
    out.insert(path);
}

}  // namespace

KeyPaths diff(const std::optional<Value>& before, const std::optional<Value>& after, const KeyPath& path) {
    KeyPaths out;
    collectDiff(before ? &*before : nullptr, after ? &*after : nullptr, path, out);
    return out;
}

KeyPaths changedKeyPaths(const StudioProject& before, const StudioProject& after) {
    ElementValues elements;
    return changedKeyPaths(before, after, elements);
}

namespace {

// The diff of a list whose two versions hold the same identities in the same order (the usual
// undo entry: one element edited in place). Only the elements that are not shared are converted;
// the result is what the general array diff gives for such lists. None when the list does not
// have that shape (added, removed, moved or duplicated identities).
template <class T>
bool sameElements(const CowList<T>& a, const CowList<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (&a[i] != &b[i]) return false;
    return true;
}

// `distinct`, when given, holds a list whose identifiers are known not to repeat (or nothing); it
// is left holding `after` when its identifiers are known distinct, nothing otherwise.
template <class T>
std::optional<KeyPaths> alignedListDiff(const CowList<T>& before, const CowList<T>& after, const char* key,
                                        ElementValues& elements, std::optional<CowList<T>>* distinct = nullptr) {
    // The elements of a list another holds too are never written in place, so the very elements
    // of a list known distinct carry their identifiers unchanged.
    const bool known = distinct && *distinct && sameElements(**distinct, before);
    if (distinct) distinct->reset();
    if (before.size() != after.size()) return std::nullopt;
    // A shared element is its own identity and adds no path, so only the changed ones are read;
    // when nothing changed, the lists add no path whatever their identities.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (&before[i] == &after[i]) continue;
        if (before[i].id != after[i].id) return std::nullopt;
        changed.push_back(i);
    }
    KeyPaths out;
    if (changed.empty()) {
        if (known) *distinct = after;  // the same identifiers in the same places
        return out;
    }
    if (!known && !distinctIdentifiers(before)) return std::nullopt;
    if (distinct) *distinct = after;  // the same identifiers in the same places
    for (std::size_t i : changed) collectElementDiff(before[i], after[i], key, i, elements, out);
    return out;
}

}  // namespace

KeyPaths changedKeyPaths(const StudioProject& before, const StudioProject& after, ElementValues& elements) {
    std::optional<CowList<TimelineClip>> distinctClips;
    return changedKeyPaths(before, after, elements, distinctClips);
}

KeyPaths changedKeyPaths(const StudioProject& before, const StudioProject& after, ElementValues& elements,
                         std::optional<CowList<TimelineClip>>& distinctClips) {
    KeyPaths out;
    ComparedLists compared;
    ElementValues stubs;
    auto compare = [&](const auto& a, const auto& b, const char* key, auto* distinct) {
        if (auto paths = alignedListDiff(a, b, key, elements, distinct)) {
            out.insert(paths->begin(), paths->end());
            compared.insert(key);
        } else {
            addSharedStubs(a, b, stubs);
        }
    };
    compare(before.assets, after.assets, "assets", static_cast<std::optional<CowList<MediaAsset>>*>(nullptr));
    compare(before.layers, after.layers, "layers", static_cast<std::optional<CowList<ImageLayer>>*>(nullptr));
    compare(before.clips, after.clips, "clips", &distinctClips);
    if (before.mediaBins && after.mediaBins)
        compare(*before.mediaBins, *after.mediaBins, "mediaBins", static_cast<std::optional<CowList<MediaBin>>*>(nullptr));
    // The rest of the two projects, when equal (their dates and workspaces aside), adds no path and
    // needs no conversion: equal values code alike.
    StudioProject x = before;
    StudioProject y = after;
    for (StudioProject* p : {&x, &y}) {
        p->modified = Date::fromUnixSeconds(0);
        p->workspace = Workspace::video;
        if (compared.count("assets")) p->assets = {};
        if (compared.count("layers")) p->layers = {};
        if (compared.count("clips")) p->clips = {};
        if (compared.count("mediaBins")) p->mediaBins = CowList<MediaBin>();
    }
    if (x == y) return out;
    KeyPaths rest = diff(projectValue(before, elements, &stubs, &compared), projectValue(after, elements, &stubs, &compared), {});
    out.insert(rest.begin(), rest.end());
    return out;
}

// ---- merge ----

namespace {

// The merge works on borrowed values (null: absent) and copies only what ends up in the result.
std::optional<Value> mergeAt(const Value* a, const Value* b, const Value* c, const KeyPath& path,
                             const KeyPaths& protectedPaths);

const Value* member(const Value::Object& object, const std::string& key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &it->second;
}

bool sameOrBothAbsent(const Value* a, const Value* b) { return (!a && !b) || (a && b && *a == *b); }

std::optional<Value> copyOf(const Value* value) { return value ? std::optional<Value>(*value) : std::nullopt; }

Value mergeObjects(const Value::Object& a, const Value::Object& b, const Value::Object& c, const KeyPath& path,
                   const KeyPaths& protectedPaths) {
    Value::Object result;
    for (const auto& [key, value] : c) {
        const Value* va = member(a, key);
        const Value* vb = member(b, key);
        if (sameOrBothAbsent(va, vb)) {
            result.emplace(key, value);
        } else if (auto merged = mergeAt(va, vb, &value, extended(path, key), protectedPaths)) {
            result.emplace(key, std::move(*merged));
        }
    }
    auto addMissing = [&](const Value::Object& side) {
        for (const auto& [key, _] : side) {
            if (c.count(key) || result.count(key)) continue;
            const Value* va = member(a, key);
            const Value* vb = member(b, key);
            if (sameOrBothAbsent(va, vb)) continue;
            if (auto merged = mergeAt(va, vb, nullptr, extended(path, key), protectedPaths))
                result.emplace(key, std::move(*merged));
        }
    };
    addMissing(a);
    addMissing(b);
    return Value(std::move(result));
}

struct Keyed {
    std::string key;
    Value value;
};

// Puts the elements present in both A and B back into B's order, when nobody has reordered
// them since A: the positions they hold in the result are refilled in B's order.
void applyOrder(std::vector<Keyed>& result, const Identities& keysA, const Identities& keysB, const KeyPath& path,
                const KeyPaths& protectedPaths) {
    if (isCovered(extended(path, kOrderComponent), protectedPaths)) return;
    std::vector<std::size_t> positions;
    std::vector<std::string> current;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (keysA.has(result[i].key) && keysB.has(result[i].key)) {
            positions.push_back(i);
            current.push_back(result[i].key);
        }
    }
    std::unordered_set<std::string> present(current.begin(), current.end());
    if (keysAlsoIn(keysAlsoIn(keysA.keys, keysB.index), present) != current) return;
    std::vector<std::string> wanted = keysAlsoIn(keysAlsoIn(keysB.keys, keysA.index), present);
    std::unordered_map<std::string, Keyed> taken;
    for (std::size_t position : positions) taken.emplace(result[position].key, std::move(result[position]));
    for (std::size_t i = 0; i < positions.size(); ++i) result[positions[i]] = std::move(taken.at(wanted[i]));
}

Value mergeArrays(const Value::Array& a, const Value::Array& b, const Value::Array& c, const Identities& keysA,
                  const Identities& keysB, const Identities& keysC, const KeyPath& path,
                  const KeyPaths& protectedPaths) {
    std::vector<Keyed> result;
    std::unordered_set<std::string> kept;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const std::string& key = keysC.keys[i];
        const Value* ea = keysA.find(a, key);
        const Value* eb = keysB.find(b, key);
        if (sameOrBothAbsent(ea, eb)) {
            result.push_back({key, c[i]});
            kept.insert(key);
        } else if (auto merged = mergeAt(ea, eb, &c[i], extended(path, key), protectedPaths)) {
            result.push_back({key, std::move(*merged)});
            kept.insert(key);
        }
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        const std::string& key = keysB.keys[i];
        if (keysA.has(key) || kept.count(key)) continue;
        auto added = mergeAt(nullptr, &b[i], nullptr, extended(path, key), protectedPaths);
        if (!added) continue;
        auto follows = [&](const Keyed& k) {
            auto it = keysB.index.find(k.key);
            return it != keysB.index.end() && it->second > i;
        };
        result.insert(std::find_if(result.begin(), result.end(), follows), Keyed{key, std::move(*added)});
        kept.insert(key);
    }
    applyOrder(result, keysA, keysB, path, protectedPaths);
    Value::Array out;
    out.reserve(result.size());
    for (auto& element : result) out.push_back(std::move(element.value));
    return Value(std::move(out));
}

std::optional<Value> mergeAt(const Value* a, const Value* b, const Value* c, const KeyPath& path,
                             const KeyPaths& protectedPaths) {
    if (sameOrBothAbsent(a, b)) return copyOf(c);
    if (isCovered(path, protectedPaths)) return copyOf(c);
    bool open = isOpen(path, protectedPaths);
    if (!c) return !a && open ? copyOf(b) : std::nullopt;
    if (!a) return *c;
    if (*c == *a && open) return copyOf(b);
    if (!b) return *c;
    if (a->object() && b->object() && c->object())
        return mergeObjects(*a->object(), *b->object(), *c->object(), path, protectedPaths);
    if (a->array() && b->array() && c->array()) {
        auto keysA = identities(*a->array());
        auto keysB = identities(*b->array());
        auto keysC = identities(*c->array());
        if (keysA && keysB && keysC)
            return mergeArrays(*a->array(), *b->array(), *c->array(), *keysA, *keysB, *keysC, path, protectedPaths);
    }
    return *c;
}

const Value* pointerTo(const std::optional<Value>& value) { return value ? &*value : nullptr; }

}  // namespace

std::optional<Value> merge(const std::optional<Value>& from, const std::optional<Value>& to,
                           const std::optional<Value>& current, const KeyPath& path, const KeyPaths& protectedPaths) {
    return mergeAt(pointerTo(from), pointerTo(to), pointerTo(current), path, protectedPaths);
}

// ---- apply ----

namespace {

std::unordered_set<Uuid> referencedAssets(const StudioProject& project) {
    std::unordered_set<Uuid> ids;
    for (const auto& layer : project.layers) ids.insert(layer.assetID);
    for (const auto& clip : project.clips)
        if (!clip.isAdjustmentLayer.value_or(false)) ids.insert(clip.assetID);
    if (project.carousel)
        for (const Uuid& id : project.carousel->photoAssetIDs()) ids.insert(id);
    return ids;
}

void restoreReferencedAssets(StudioProject& merged, const StudioProject& current) {
    std::unordered_set<Uuid> referenced = referencedAssets(merged);
    for (const auto& asset : current.assets)
        if (referenced.count(asset.id) && !merged.asset(asset.id)) merged.assets.push_back(asset);
}

const MediaBin* findBin(const CowList<MediaBin>& bins, const Uuid& id) {
    auto it = std::find_if(bins.begin(), bins.end(), [&](const MediaBin& bin) { return bin.id == id; });
    return it == bins.end() ? nullptr : &*it;
}

// Restores the bins the merged assets and bins point at, parents included, from the current
// project; stops at the first bin the current project lacks and leaves the rest to validation.
void restoreReferencedBins(StudioProject& merged, const StudioProject& current) {
    CowList<MediaBin> bins = merged.mediaBins.value_or(CowList<MediaBin>());
    std::vector<Uuid> needed;
    for (const auto& asset : merged.assets)
        if (asset.binID) needed.push_back(*asset.binID);
    for (const auto& bin : bins)
        if (bin.parentID) needed.push_back(*bin.parentID);
    static const CowList<MediaBin> kNone;
    const CowList<MediaBin>& available = current.mediaBins ? *current.mediaBins : kNone;
    for (std::size_t i = 0; i < needed.size(); ++i) {
        if (findBin(bins, needed[i])) continue;
        const MediaBin* bin = findBin(available, needed[i]);
        if (!bin) break;
        bins.push_back(*bin);
        if (bin->parentID) needed.push_back(*bin->parentID);
    }
    if (!bins.empty()) merged.mediaBins = std::move(bins);
}

// Reads a merged list back. An element whose value is the very value converted from an element
// of one of the three projects is that element, so it is shared instead of decoded again: the
// result then costs what the step changed, like any other snapshot.
template <class T>
CowList<T> readList(const Value& merged, const char* key, std::initializer_list<const CowList<T>*> sources,
                    const ElementValues& elements) {
    std::unordered_map<const void*, std::pair<const CowList<T>*, std::size_t>> byNode;
    for (const CowList<T>* source : sources) {
        if (!source) continue;
        for (std::size_t i = 0; i < source->size(); ++i) {
            auto known = elements.find(&(*source)[i]);
            if (known != elements.end() && known->second.object())
                byNode.emplace(known->second.object(), std::pair{source, i});
        }
    }
    const Value::Array* array = merged.array();
    if (!array) throw JsonDecodingError(JsonDecodingError::Kind::wrongType, key, "expected array");
    CowList<T> list;
    list.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
        const Value& element = (*array)[i];
        auto same = element.object() ? byNode.find(element.object()) : byNode.end();
        if (same != byNode.end()) {
            list.appendShared(*same->second.first, same->second.second);
            continue;
        }
        try {
            list.push_back(json::decode<T>(toJson(element)));
        } catch (const JsonDecodingError& e) {
            throw e.prefixed("[" + std::to_string(i) + "]").prefixed(key);
        }
    }
    return list;
}

template <class T>
const CowList<T>* optionalList(const std::optional<CowList<T>>& list) {
    return list ? &*list : nullptr;
}

// Writes the merged tree and reads it back as a project; the lists go element by element.
StudioProject readProject(const Value& merged, const StudioProject& from, const StudioProject& to,
                          const StudioProject& current, const ElementValues& elements) {
    const Value::Object* root = merged.object();
    if (!root) throw JsonDecodingError(JsonDecodingError::Kind::notAnObject, "");
    static const char* const kLists[] = {"assets", "layers", "clips", "mediaBins", "trackStates"};
    Value::Object rest = *root;
    for (const char* key : kLists)
        if (rest.count(key)) rest[key] = Value(Value::Array());
    StudioProject project;
    from_json(toJson(Value(std::move(rest))), project);
    auto listAt = [&](const char* key) { return member(*root, key); };
    if (const Value* v = listAt("assets")) project.assets = readList(*v, "assets", {&current.assets, &to.assets, &from.assets}, elements);
    if (const Value* v = listAt("layers")) project.layers = readList(*v, "layers", {&current.layers, &to.layers, &from.layers}, elements);
    if (const Value* v = listAt("clips")) project.clips = readList(*v, "clips", {&current.clips, &to.clips, &from.clips}, elements);
    if (const Value* v = listAt("mediaBins"))
        project.mediaBins = readList(*v, "mediaBins",
                                     {optionalList(current.mediaBins), optionalList(to.mediaBins), optionalList(from.mediaBins)},
                                     elements);
    if (const Value* v = listAt("trackStates"))
        project.trackStates = readList(
            *v, "trackStates", {optionalList(current.trackStates), optionalList(to.trackStates), optionalList(from.trackStates)},
            elements);
    return project;
}

// What every merged project goes through: the current project's bookkeeping fields, the assets
// and bins it references taken back, and validation (the project rules, and the timeline's when
// there are clips), which hands back the current project and leaves the reason in `refusal`.
// With `sharingCurrent`, the records the result shares with the current project, which the
// current project is taken to hold valid, are not checked one by one again.
StudioProject finished(StudioProject result, const StudioProject& current, bool sharingCurrent,
                       std::exception_ptr* refusal) {
    result.workspace = current.workspace;
    result.modified = current.modified;
    // Nothing can be missing when the result holds every asset and bin the current project holds.
    const bool sameBins = result.mediaBins.has_value() == current.mediaBins.has_value() &&
                          (!result.mediaBins || sameElements(*result.mediaBins, *current.mediaBins));
    if (!sameElements(result.assets, current.assets) || !sameBins) {
        restoreReferencedAssets(result, current);
        restoreReferencedBins(result, current);
    }
    try {
        if (sharingCurrent) {
            validateSharing(result, current);
            if (!result.clips.empty()) videoengine::validateClipChanges(result, current);
        } else {
            validate(result);
            if (!result.clips.empty()) videoengine::validate(result);
        }
    } catch (const UserFacingError&) {
        if (refusal) *refusal = std::current_exception();
        return current;
    }
    return result;
}

// ---- aligned lists ----
//
// Most steps take back or redo edits of list elements in place: the two snapshots hold the same
// identifiers in the same order and share every element but the edited ones. The tree merge
// then keeps every other element as the current project has it, so such a step merges just the
// edited elements into the current project's lists (shared otherwise) and leaves the rest of the
// project alone unless the step changed it too. The outcome is the tree merge's. Validation then
// checks single records only where the result differs from the current project, whose records
// are taken to be valid: a current project with a faulty record the step does not touch keeps it
// either way, where the tree merge would also have refused the step.

// The positions where two aligned lists hold different elements; nothing when the lists are not
// aligned (another size, another identifier at a position, or a repeated identifier).
template <class T>
std::optional<std::vector<std::size_t>> alignedChanges(const CowList<T>& a, const CowList<T>& b) {
    if (a.size() != b.size()) return std::nullopt;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (&a[i] == &b[i]) continue;
        if (a[i].id != b[i].id) return std::nullopt;
        changed.push_back(i);
    }
    if (changed.empty()) return changed;
    if (!distinctIdentifiers(a)) return std::nullopt;
    return changed;
}

// The current list with the change at `changed` (positions in `from` and `to`) merged into the
// elements of the same identifiers; an element the current list no longer holds stays out, as
// in the tree merge. A merged element that is one of the three elements' values is that element,
// shared. Nothing when an element merges to no value (the tree merge then decides).
template <class T>
std::optional<CowList<T>> mergeAlignedList(const CowList<T>& from, const CowList<T>& to, const CowList<T>& current,
                                           const std::vector<std::size_t>& changed, const char* key,
                                           const KeyPaths& protectedPaths, ElementValues& values) {
    struct Replacement {
        const CowList<T>* source = nullptr;  // shared from here, else `decoded`
        std::size_t index = 0;
        std::optional<T> decoded;
    };
    std::map<std::size_t, Replacement> replacements;  // by position in `current`
    for (std::size_t i : changed) {
        const T& a = from[i];
        std::size_t at = i < current.size() && current[i].id == a.id ? i : current.size();
        if (at == current.size())
            for (std::size_t j = 0; j < current.size(); ++j)
                if (current[j].id == a.id) {
                    at = j;
                    break;
                }
        if (at == current.size()) continue;
        const Value& va = elementValue(a, key, i, values);
        const Value& vb = elementValue(to[i], key, i, values);
        const Value& vc = elementValue(current[at], key, at, values);
        auto merged = mergeAt(&va, &vb, &vc, KeyPath{key, "id:" + a.id.toString()}, protectedPaths);
        if (!merged) return std::nullopt;
        const Value::Object* node = merged->object();
        if (node && node == vc.object()) continue;
        Replacement replacement;
        if (node && node == vb.object()) {
            replacement.source = &to;
            replacement.index = i;
        } else if (node && node == va.object()) {
            replacement.source = &from;
            replacement.index = i;
        } else {
            try {
                replacement.decoded = json::decode<T>(toJson(*merged));
            } catch (const JsonDecodingError& e) {
                throw e.prefixed("[" + std::to_string(at) + "]").prefixed(key);
            }
        }
        replacements.insert_or_assign(at, std::move(replacement));
    }
    if (replacements.empty()) return current;
    CowList<T> list;
    list.reserve(current.size());
    auto next = replacements.begin();
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (next == replacements.end() || next->first != i) {
            list.appendShared(current, i);
            continue;
        }
        Replacement& replacement = next->second;
        if (replacement.source)
            list.appendShared(*replacement.source, replacement.index);
        else
            list.push_back(std::move(*replacement.decoded));
        ++next;
    }
    return list;
}

// The project apart from its lists and bookkeeping fields; optional lists stay present (empty)
// when they are, as the tree shows them.
StudioProject withoutLists(const StudioProject& project) {
    StudioProject rest = project;
    rest.modified = Date::fromUnixSeconds(0);
    rest.workspace = Workspace::video;
    rest.assets = {};
    rest.layers = {};
    rest.clips = {};
    if (rest.mediaBins) rest.mediaBins = CowList<MediaBin>();
    if (rest.trackStates) rest.trackStates = CowList<TimelineTrackState>();
    return rest;
}

Value restValue(const StudioProject& rest) {
    Json json;
    to_json(json, rest);
    return fromJson(json);
}

// The merge of a step whose lists are all aligned; nothing when one is not, or when an optional
// list is present in some of the three projects only.
std::optional<StudioProject> applyAligned(const StudioProject& from, const StudioProject& to,
                                          const StudioProject& current, const KeyPaths& protectedPaths,
                                          ElementValues& values, std::exception_ptr* refusal) {
    const bool bins = from.mediaBins.has_value();
    const bool tracks = from.trackStates.has_value();
    if (to.mediaBins.has_value() != bins || current.mediaBins.has_value() != bins ||
        to.trackStates.has_value() != tracks || current.trackStates.has_value() != tracks)
        return std::nullopt;
    if (tracks && !sameElements(*from.trackStates, *to.trackStates)) return std::nullopt;
    auto assets = alignedChanges(from.assets, to.assets);
    auto layers = alignedChanges(from.layers, to.layers);
    auto clips = alignedChanges(from.clips, to.clips);
    std::optional<std::vector<std::size_t>> binChanges;
    if (bins) binChanges = alignedChanges(*from.mediaBins, *to.mediaBins);
    if (!assets || !layers || !clips || (bins && !binChanges)) return std::nullopt;

    // What lies outside the lists merges as one tree, when the step changed it at all.
    StudioProject result = current;
    const StudioProject fromRest = withoutLists(from);
    const StudioProject toRest = withoutLists(to);
    if (!(fromRest == toRest)) {
        const Value a = restValue(fromRest);
        const Value b = restValue(toRest);
        const Value c = restValue(withoutLists(current));
        auto merged = mergeAt(&a, &b, &c, {}, protectedPaths);
        if (!merged) return std::nullopt;
        if (!merged->object()) throw JsonDecodingError(JsonDecodingError::Kind::notAnObject, "");
        result = StudioProject();
        from_json(toJson(*merged), result);
        if (tracks) result.trackStates = current.trackStates;
    }

    auto mergedAssets = mergeAlignedList(from.assets, to.assets, current.assets, *assets, "assets", protectedPaths, values);
    auto mergedLayers = mergeAlignedList(from.layers, to.layers, current.layers, *layers, "layers", protectedPaths, values);
    auto mergedClips = mergeAlignedList(from.clips, to.clips, current.clips, *clips, "clips", protectedPaths, values);
    std::optional<CowList<MediaBin>> mergedBins;
    if (bins) {
        mergedBins = mergeAlignedList(*from.mediaBins, *to.mediaBins, *current.mediaBins, *binChanges, "mediaBins",
                                      protectedPaths, values);
        if (!mergedBins) return std::nullopt;
    }
    if (!mergedAssets || !mergedLayers || !mergedClips) return std::nullopt;
    result.assets = std::move(*mergedAssets);
    result.layers = std::move(*mergedLayers);
    result.clips = std::move(*mergedClips);
    if (bins) result.mediaBins = std::move(*mergedBins);
    return finished(std::move(result), current, /*sharingCurrent=*/true, refusal);
}

}  // namespace

StudioProject apply(const StudioProject& from, const StudioProject& to, const StudioProject& current,
                    const KeyPaths& protectedPaths, ElementValues& elements, std::exception_ptr* refusal) {
    // An element that both snapshots of the change hold was not changed by it, so the merge keeps
    // the current project's version of it whatever it is. Such elements stand as identity stubs
    // (read back as the elements themselves): an undo converts only what the change touched and
    // what the project holds apart from it.
    if (auto aligned = applyAligned(from, to, current, protectedPaths, elements, refusal)) return std::move(*aligned);
    ElementValues values = elements;
    addSharedStubs(from.assets, to.assets, values);
    addSharedStubs(from.layers, to.layers, values);
    addSharedStubs(from.clips, to.clips, values);
    if (from.mediaBins && to.mediaBins) addSharedStubs(*from.mediaBins, *to.mediaBins, values);
    auto merged = WorkspaceProjectPatch::merge(projectValue(from, values), projectValue(to, values),
                                               projectValue(current, values), {}, protectedPaths);
    if (!merged) return current;
    return finished(readProject(*merged, from, to, current, values), current, /*sharingCurrent=*/false, refusal);
}

}  // namespace kavri::WorkspaceProjectPatch
