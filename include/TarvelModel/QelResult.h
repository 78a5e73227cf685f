#ifndef QEL_RESULT_H
#define QEL_RESULT_H

#include <cstdint>

///@{
/// Result codes of every library and platform operation. The failure codes are
/// negative 32-bit values, and stay negative when widened to any larger signed
/// type (long included), so "negative means failure" holds everywhere.
constexpr int32_t QEL_S_OK = 0;                                        ///< success
constexpr int32_t QEL_S_FALSE = 1;                                     ///< nothing done
constexpr int32_t QEL_E_FAIL = static_cast<int32_t>(0x80004005u);         ///< failure
constexpr int32_t QEL_E_NOTIMPL = static_cast<int32_t>(0x80004001u);      ///< not offered by this class
constexpr int32_t QEL_E_INVALIDARG = static_cast<int32_t>(0x80070057u);   ///< invalid argument
constexpr int32_t QEL_E_ACCESSDENIED = static_cast<int32_t>(0x80070005u); ///< access denied
constexpr int32_t QEL_E_NOTFOUND = static_cast<int32_t>(0x80070002u);     ///< file or directory absent
///@}

#endif
