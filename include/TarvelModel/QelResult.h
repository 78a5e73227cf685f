#ifndef QEL_RESULT_H
#define QEL_RESULT_H

#include <cstdint>

///@{
/// Result codes of every library and platform operation. The failure codes are
/// negative 32-bit values, and stay negative when widened to any larger signed
/// type (long included), so "negative means failure" holds everywhere.
constexpr int32_t QEL_S_OK = 0;                                        ///< success
constexpr int32_t QEL_S_FALSE = 1;                                     ///< not a failure; each operation says what it means (nothing done, not found, untranslated)
constexpr int32_t QEL_E_FAIL = static_cast<int32_t>(0x80004005u);         ///< a failure without a code of its own (no memory, a refused state)
constexpr int32_t QEL_E_NOTIMPL = static_cast<int32_t>(0x80004001u);      ///< not offered by this class
constexpr int32_t QEL_E_INVALIDARG = static_cast<int32_t>(0x80070057u);   ///< an argument the operation refuses (null, out of range, unreadable text)
constexpr int32_t QEL_E_ACCESSDENIED = static_cast<int32_t>(0x80070005u); ///< the system refused access to a file or directory
constexpr int32_t QEL_E_NOTFOUND = static_cast<int32_t>(0x80070002u);     ///< file or directory absent
///@}

#endif
