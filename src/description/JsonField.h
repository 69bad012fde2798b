#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

//! A value of a JSON file that digirec reads (a sidecar, a run's index), with where it stands
//! in it ("frames.failed_frames[2].code"), so that one missing or of the wrong kind is named as
//! a person finds it in the file, rather than in the JSON library's words.
class JsonField {
public:
    //! Why a file that is JSON cannot be read, in words.
    struct Unfit : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit JsonField(const nlohmann::json& value, std::string path = "")
        : value_(value), path_(std::move(path)) {}

    //! As a message names it: its path, quoted; "it" for the whole file.
    std::string Name() const { return path_.empty() ? "it" : '"' + path_ + '"'; }

    //! The object's member key.
    JsonField operator[](const char* key) const;
    //! The list's entries, each named by its index.
    std::vector<JsonField> Entries() const;

    bool IsNull() const { return value_.is_null(); }
    //! Whether the object has key: for members that files of earlier versions lack.
    bool Has(const char* key) const { return value_.is_object() && value_.contains(key); }
    //! Whether the object has key with a value other than null.
    bool HasValue(const char* key) const { return Has(key) && !value_[key].is_null(); }

    //! The value as the file has it, for a message: "big-endian" with its quotes, 8, -5.
    std::string Written() const { return value_.dump(); }

    std::string Text() const;
    //! Text that may be null: empty then.
    std::string TextOrEmpty() const { return IsNull() ? std::string() : Text(); }
    double Number() const;
    bool Flag() const;

    //! A whole number that Whole holds: the library would wrap -1 round into a huge count, or
    //! cut 2.5 down to 2, without a word.
    template <typename Whole>
    Whole WholeNumber() const {
        bool fits = false;
        if (value_.is_number_unsigned()) {
            fits = std::in_range<Whole>(value_.get<uint64_t>());
        } else if (value_.is_number_integer()) {
            fits = std::in_range<Whole>(value_.get<int64_t>());
        } else if (!value_.is_number()) {
            throw Unfit(Name() + " is not a number");
        }
        if (!fits) {
            throw Unfit(Name() + " is not a whole number from " +
                        std::to_string(std::numeric_limits<Whole>::min()) + " to " +
                        std::to_string(std::numeric_limits<Whole>::max()));
        }
        return value_.get<Whole>();
    }

private:
    const nlohmann::json& value_;
    std::string path_;
};
