/*
 * Steps through a parsed JSON value by key or index, carrying the path walked so far, and throws
 * Unfit with that path when a member is absent or of the wrong kind. A child refers into the same
 * document, which must outlive it.
 */
#include "description/JsonField.h"

JsonField JsonField::operator[](const char* key) const {
    if (!value_.is_object()) throw Unfit(Name() + " is not an object");
    // At the top the key stands alone; deeper, "split" and "bytes" make "split.bytes".
    std::string path = path_.empty() ? key : path_ + "." + key;
    const auto member = value_.find(key);
    if (member == value_.end()) throw Unfit("it has no \"" + path + "\"");
    return JsonField(*member, std::move(path));
}

std::vector<JsonField> JsonField::Entries() const {
    if (!value_.is_array()) throw Unfit(Name() + " is not a list");
    std::vector<JsonField> entries;
    for (size_t k = 0; k < value_.size(); ++k)
        entries.emplace_back(value_[k], path_ + "[" + std::to_string(k) + "]");
    return entries;
}

std::string JsonField::Text() const {
    if (!value_.is_string()) throw Unfit(Name() + " is not text");
    return value_.get<std::string>();
}

double JsonField::Number() const {
    if (!value_.is_number()) throw Unfit(Name() + " is not a number");
    return value_.get<double>();
}

bool JsonField::Flag() const {
    if (!value_.is_boolean()) throw Unfit(Name() + " is not true or false");
    return value_.get<bool>();
}
