#pragma once
// A folder of people pictures marked beside them: `boxes.json` (each picture's name, its size, its
// kind, "people", "none" or "depiction", and every person's box, [x0, y0, x1, y1] in the picture's
// pixels, with whether the person is required: at least a tenth of the picture's height and at
// least half in view) and `pics/<name>.png`. The rows read as the tables' rows (HalvesRow), a
// person not required marked as not half in view, so that the tables' score reads them alike.

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/PeopleHalvesTable.hpp"

namespace kavri::bench {

struct SetRow {
    std::string name;
    std::string path;  // as halvesPicturePath reads it: the picture's own path
    std::vector<testing::PersonBox> people;
};

// The rows of the folder, by name; none when it holds no boxes.json.
inline std::vector<SetRow> peopleSetRows(const std::string& folder) {
    std::ifstream in(folder + "/boxes.json");
    if (!in) return {};
    const nlohmann::json marks = nlohmann::json::parse(in);
    std::vector<SetRow> rows;
    for (const auto& [name, row] : marks.items()) {
        SetRow r{name, "f:" + folder + "/pics/" + name + ".png", {}};
        for (const auto& p : row.at("persons")) {
            const auto& b = p.at("box");
            const auto at = [&](int i) { return int(std::lround(b.at(i).get<double>())); };
            r.people.push_back({at(0), at(1), at(2), at(3), p.at("required").get<bool>(), {}});
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace kavri::bench
