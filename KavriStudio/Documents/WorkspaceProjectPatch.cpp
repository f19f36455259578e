#include "Documents/WorkspaceProjectPatch.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "Model/ProjectValidation.hpp"

namespace kavri::WorkspaceProjectPatch {

// ---- values ----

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

Value projectValue(const StudioProject& project) {
    StudioProject neutral = project;  // shares the lists; only scalars are touched
    neutral.modified = Date::fromUnixSeconds(0);
    neutral.workspace = Workspace::video;
    Json json;
    to_json(json, neutral);
    return fromJson(json);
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

// Identity keys of an array in order; absent when an element has none or a key repeats.
std::optional<std::vector<std::string>> identities(const Value::Array& array) {
    std::vector<std::string> keys;
    keys.reserve(array.size());
    std::unordered_set<std::string> seen;
    for (const Value& element : array) {
        auto key = identityKey(element);
        if (!key || !seen.insert(*key).second) return std::nullopt;
        keys.push_back(std::move(*key));
    }
    return keys;
}

const Value* elementWithKey(const Value::Array& array, const std::vector<std::string>& keys, const std::string& key) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &array[i];
    return nullptr;
}

std::optional<Value> optionalOf(const Value* value) { return value ? std::optional<Value>(*value) : std::nullopt; }

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::vector<std::string> commonKeysInOrder(const std::vector<std::string>& order, const std::vector<std::string>& other) {
    std::vector<std::string> common;
    for (const auto& key : order)
        if (contains(other, key)) common.push_back(key);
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
    std::vector<std::string> all = *keysA;
    for (const auto& key : *keysB)
        if (!contains(*keysA, key)) all.push_back(key);
    for (const auto& key : all)
        collectDiff(elementWithKey(a, *keysA, key), elementWithKey(b, *keysB, key), extended(path, key), out);
    if (commonKeysInOrder(*keysA, *keysB) != commonKeysInOrder(*keysB, *keysA)) out.insert(extended(path, kOrderComponent));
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
    return diff(projectValue(before), projectValue(after), {});
}

// ---- merge ----

namespace {

std::optional<Value> mergeObjects(const Value::Object& a, const Value::Object& b, Value::Object c, const KeyPath& path,
                                  const KeyPaths& protectedPaths) {
    std::set<std::string> keys;
    for (const auto& [key, _] : a) keys.insert(key);
    for (const auto& [key, _] : b) keys.insert(key);
    for (const auto& key : keys) {
        auto ia = a.find(key);
        auto ib = b.find(key);
        std::optional<Value> va = ia == a.end() ? std::nullopt : std::optional<Value>(ia->second);
        std::optional<Value> vb = ib == b.end() ? std::nullopt : std::optional<Value>(ib->second);
        if (va == vb) continue;
        auto ic = c.find(key);
        std::optional<Value> vc = ic == c.end() ? std::nullopt : std::optional<Value>(ic->second);
        auto merged = WorkspaceProjectPatch::merge(va, vb, vc, extended(path, key), protectedPaths);
        if (merged) c[key] = std::move(*merged);
        else c.erase(key);
    }
    return Value(std::move(c));
}

struct Keyed {
    std::string key;
    Value value;
};

// Puts the elements present in both A and B back into B's order, when nobody has reordered
// them since A: the positions they hold in the result are refilled in B's order.
void applyOrder(std::vector<Keyed>& result, const std::vector<std::string>& keysA, const std::vector<std::string>& keysB,
                const KeyPath& path, const KeyPaths& protectedPaths) {
    if (isCovered(extended(path, kOrderComponent), protectedPaths)) return;
    std::vector<std::string> common = commonKeysInOrder(keysA, keysB);
    std::vector<std::size_t> positions;
    std::vector<std::string> current;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (contains(common, result[i].key)) {
            positions.push_back(i);
            current.push_back(result[i].key);
        }
    }
    if (commonKeysInOrder(common, current) != current) return;
    std::vector<std::string> wanted = commonKeysInOrder(commonKeysInOrder(keysB, keysA), current);
    std::vector<Keyed> taken;
    for (std::size_t position : positions) taken.push_back(std::move(result[position]));
    for (std::size_t i = 0; i < positions.size(); ++i) {
        auto it = std::find_if(taken.begin(), taken.end(), [&](const Keyed& k) { return k.key == wanted[i]; });
        result[positions[i]] = std::move(*it);
    }
}

std::optional<Value> mergeArrays(const Value::Array& a, const Value::Array& b, const Value::Array& c,
                                 const std::vector<std::string>& keysA, const std::vector<std::string>& keysB,
                                 const std::vector<std::string>& keysC, const KeyPath& path,
                                 const KeyPaths& protectedPaths) {
    std::vector<Keyed> result;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const std::string& key = keysC[i];
        const Value* ea = elementWithKey(a, keysA, key);
        const Value* eb = elementWithKey(b, keysB, key);
        if ((!ea && !eb) || (ea && eb && *ea == *eb)) {
            result.push_back({key, c[i]});
            continue;
        }
        auto merged = WorkspaceProjectPatch::merge(optionalOf(ea), optionalOf(eb), c[i], extended(path, key), protectedPaths);
        if (merged) result.push_back({key, std::move(*merged)});
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        const std::string& key = keysB[i];
        if (contains(keysA, key)) continue;
        if (std::any_of(result.begin(), result.end(), [&](const Keyed& k) { return k.key == key; })) continue;
        auto added = WorkspaceProjectPatch::merge(std::nullopt, b[i], std::nullopt, extended(path, key), protectedPaths);
        if (!added) continue;
        std::vector<std::string> following(keysB.begin() + static_cast<std::ptrdiff_t>(i) + 1, keysB.end());
        auto before = std::find_if(result.begin(), result.end(), [&](const Keyed& k) { return contains(following, k.key); });
        result.insert(before, Keyed{key, std::move(*added)});
    }
    applyOrder(result, keysA, keysB, path, protectedPaths);
    Value::Array out;
    out.reserve(result.size());
    for (auto& element : result) out.push_back(std::move(element.value));
    return Value(std::move(out));
}

}  // namespace

std::optional<Value> merge(const std::optional<Value>& from, const std::optional<Value>& to,
                           const std::optional<Value>& current, const KeyPath& path, const KeyPaths& protectedPaths) {
    if (from == to) return current;
    if (isCovered(path, protectedPaths)) return current;
    bool open = isOpen(path, protectedPaths);
    if (!current) return !from && open ? to : std::nullopt;
    if (!from) return current;
    if (*current == *from && open) return to;
    if (!to) return current;
    if (from->object() && to->object() && current->object())
        return mergeObjects(*from->object(), *to->object(), *current->object(), path, protectedPaths);
    if (from->array() && to->array() && current->array()) {
        auto keysA = identities(*from->array());
        auto keysB = identities(*to->array());
        auto keysC = identities(*current->array());
        if (keysA && keysB && keysC)
            return mergeArrays(*from->array(), *to->array(), *current->array(), *keysA, *keysB, *keysC, path,
                               protectedPaths);
    }
    return current;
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

}  // namespace

StudioProject apply(const StudioProject& from, const StudioProject& to, const StudioProject& current,
                    const KeyPaths& protectedPaths) {
    auto merged = WorkspaceProjectPatch::merge(projectValue(from), projectValue(to), projectValue(current), {}, protectedPaths);
    if (!merged) return current;
    StudioProject result;
    from_json(toJson(*merged), result);
    result.workspace = current.workspace;
    result.modified = current.modified;
    restoreReferencedAssets(result, current);
    restoreReferencedBins(result, current);
    try {
        validate(result);
    } catch (const UserFacingError&) {
        return current;
    }
    return result;
}

}  // namespace kavri::WorkspaceProjectPatch
