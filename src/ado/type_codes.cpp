/*
 * Maps each stored column type of a table definition to the ADO DataTypeEnum code that
 * Field::type() reports, one case per engine column type.
 */
#include "ado/type_codes.h"

namespace ado {

int dataTypeOf(const jet::format::ColumnDef& c) {
  using T = jet::ColumnType;
  switch (c.type()) {
    case T::Boolean: return adBoolean;
    case T::Byte: return adUnsignedTinyInt;
    case T::Integer: return adSmallInt;
    case T::Long: return adInteger;
    case T::Currency: return adCurrency;
    case T::Single: return adSingle;
    case T::Double: return adDouble;
    case T::DateTime: return adDate;
    case T::Binary: return adVarBinary;
    case T::Text: return adVarWChar;
    case T::Ole: return adLongVarBinary;
    case T::Memo: return adLongVarWChar;
    case T::Guid: return adGUID;
    case T::Numeric: return adNumeric;
    case T::Complex: return adIUnknown;
    case T::BigInt: return adBigInt;
    case T::DateTimeExt: return adDBTimeStamp;
  }
  // Reached when the type matches none of the cases above; such a column is then reported as
  // variable-length binary.
  return adVarBinary;
}

}  // namespace ado
