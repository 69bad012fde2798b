#pragma once

namespace platform {

//! The console shows the program's UTF-8 lines as they are while this object lives, and gets
//! its own code page back when it goes. On Windows a console starts in the code page of the
//! user's language (850, 1252, ...), which shows a path with umlauts, or any text outside that
//! page, as garbage; the user's console must not stay switched after the program has ended.
//! Elsewhere the terminal takes UTF-8 already, and this does nothing.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

    //! Gives the console its code page back now: for a program that must end without its
    //! destructors (std::_Exit). Afterwards the destructor does nothing.
    void Restore();

private:
    unsigned previous_ = 0;  //!< The console's code page before; 0: nothing to give back
};

}  // namespace platform
