// ADO DataTypeEnum codes, as Field::type() reports them for each stored column type.
#pragma once
#include <cstdint>

#include "jet/format/table_def.h"

namespace ado {

enum DataType : int {
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adIUnknown = 13,
  adBoolean = 11,
  adUnsignedTinyInt = 17,
  adBigInt = 20,
  adGUID = 72,
  adNumeric = 131,
  adDBTimeStamp = 135,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

int dataTypeOf(const jet::format::ColumnDef& column);

}  // namespace ado
