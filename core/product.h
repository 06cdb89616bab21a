#pragma once

// What the program calls itself, and where its help and home page are.
namespace Product {

inline constexpr char Title[] = "Natterly 2.00";
// The application's title: message boxes without a title of their own bear it.
inline constexpr char ApplicationTitle[] = "Natterly2";
inline constexpr char Version[] = "2.00";
inline constexpr char WebAddress[] = "https://natterly.example.org/";
// The help page, shipped beside the program.
inline constexpr char HelpFileName[] = "natterly-help.html";

} // namespace Product
