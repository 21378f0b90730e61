/*
 * Checks the variant type: the type code each constructor gives, how values of mixed types order
 * and compare, conversions to plain types and when they fail, the result type of multiplication,
 * and how TVarRec elements refer to their values. The table tests run each case both ways round,
 * so every ordering must also hold with the operands swapped and the result flipped.
 */
#include "rtl/variant.h"

#include <gtest/gtest.h>

#include "rtl/convert.h"
#include "rtl/varrec.h"

namespace vellum {
namespace {

class VariantTest : public ::testing::Test {
 protected:
  // Gives a varSmallint, which none of the plain constructors produce.
  static Variant Small(int V) { return Variant::OfInteger(varSmallint, V); }
  static Variant Text(const char* V) { return Variant(V); }
};

TEST_F(VariantTest, TypeCodesOfTheConstructors) {
  struct {
    Variant V;
    TVarType Type;
  } const Cases[] = {
      {Variant(), varEmpty},
      {Variant::Null(), varNull},
      {Variant(int32_t{1}), varInteger},
      {Variant(int64_t{1}), varInt64},
      {Variant(1.5), varDouble},
      {Variant(true), varBoolean},
      {Variant("a"), varString},
      {Variant(std::u16string(u"a")), varOleStr},
      {Variant::OfSingle(1.5f), varSingle},
      {Variant::OfCurrency(15000), varCurrency},
      {Variant::OfDate(2.5), varDate},
      {Variant::OfInteger(varByte, 300), varByte},
      {VarArrayOf({Variant(1), Variant("x")}), varArray | varVariant},
  };
  for (const auto& C : Cases) EXPECT_EQ(VarType(C.V), C.Type) << VarTypeAsText(C.Type);
  EXPECT_TRUE(VarIsNull(Variant::Null()));
  EXPECT_TRUE(VarIsEmpty(Variant()));
  EXPECT_FALSE(VarIsNull(Variant()));
  // 300 does not fit in a byte and wraps to 300 - 256 = 44; 40000 as a 16-bit signed value is
  // 40000 - 65536 = -25536.
  EXPECT_EQ(Variant::OfInteger(varByte, 300).IntValue(), 44);
  EXPECT_EQ(Variant::OfInteger(varSmallint, 40000).IntValue(), -25536);
  // OfInteger takes only integer type codes; a floating type code raises a variant error.
  EXPECT_THROW(Variant::OfInteger(varDouble, 1), EVariantError);
}

TEST_F(VariantTest, OrderingTable) {
  struct {
    Variant A, B;
    TVarCompareResult Expected;
  } const Cases[] = {
      {Variant::Null(), Variant::Null(), vrEqual},
      {Variant::Null(), Variant(-1000), vrLessThan},
      {Variant("x"), Variant::Null(), vrGreaterThan},
      {Variant::Null(), Variant(false), vrLessThan},
      {Variant(int64_t{5000000000}), Variant(7), vrGreaterThan},
      {Small(-3), Variant(int64_t{-3}), vrEqual},
      {Variant(2), Variant(2.0), vrEqual},
      {Variant(1), Variant(2.5), vrLessThan},
      {Variant("10"), Variant(9), vrGreaterThan},  // a number against a text: as numbers
      {Variant("2.5"), Variant(2.5), vrEqual},
      {Variant("abc"), Variant("abd"), vrLessThan},
      {Variant("B"), Variant("a"), vrLessThan},  // bytes, not the locale
      {Variant("abc"), Variant("ABC"), vrGreaterThan},
      {Variant("ab"), Variant("abc"), vrLessThan},
      {Variant(std::u16string(u"abc")), Variant("abc"), vrEqual},
      // Wide texts compare as wide: characters the code page lacks stay apart, and none of them
      // equals the code page's replacement character.
      {Variant(std::u16string(u"\u0400")), Variant(std::u16string(u"\u0100")), vrGreaterThan},
      {Variant(std::u16string(u"x\u4E00")), Variant("x?"), vrGreaterThan},
      {Variant(std::u16string(u"caf\u00E9")), Variant("caf\xE9"), vrEqual},
      {Variant(false), Variant(true), vrLessThan},
      {Variant(true), Variant(1), vrEqual},
      {Variant::OfCurrency(25000), Variant(2.5), vrEqual},
      {Variant::OfDate(1.5), Variant(1), vrGreaterThan},
      {VarArrayOf({Variant(1), Variant("b")}), VarArrayOf({Variant(1), Variant("c")}), vrLessThan},
      {VarArrayOf({Variant(1)}), VarArrayOf({Variant(1), Variant::Null()}), vrLessThan},
  };
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const auto& C = Cases[I];
    EXPECT_EQ(VarCompare(C.A, C.B), C.Expected) << "case " << I;
    // Negating the expected value means that swapping the operands must turn less into greater and
    // leave equal unchanged.
    EXPECT_EQ(VarCompare(C.B, C.A), -C.Expected) << "case " << I << " reversed";
    EXPECT_EQ(VarEquals(C.A, C.B), C.Expected == vrEqual) << "case " << I;
  }
}

TEST_F(VariantTest, ComparingANumberWithAWordRaisesTheConversionError) {
  // A text that does not parse as a number, compared with a number, raises the conversion error of
  // number parsing; an array compared with a scalar raises a variant error instead.
  EXPECT_THROW(VarCompare(Variant("abc"), Variant(3)), EConvertError);
  EXPECT_THROW(VarCompare(VarArrayOf({Variant(1)}), Variant(1)), EVariantError);
}

TEST_F(VariantTest, Conversions) {
  EXPECT_EQ(VarToInt(Variant("-12")), -12);
  EXPECT_EQ(VarToInt(Variant(2.5)), 2);  // half to even
  // 3.5 goes up to 4, the even neighbour, while 2.5 went down to 2, so this is not plain rounding
  // of halves up.
  EXPECT_EQ(VarToInt(Variant(3.5)), 4);
  EXPECT_EQ(VarToInt(Variant(true)), 1);
  EXPECT_EQ(VarToInt64(Variant("5000000000")), 5000000000);
  EXPECT_EQ(VarToDouble(Variant("1.25")), 1.25);
  // Currency holds ten-thousandths, so 12345 is 1.2345, and in the tables 15000 and 25000 are 1.5
  // and 2.5.
  EXPECT_EQ(VarToDouble(Variant::OfCurrency(12345)), 1.2345);
  EXPECT_TRUE(VarToBool(Variant("TRUE")));
  EXPECT_FALSE(VarToBool(Variant("false")));
  // Any nonzero integer converts to true, here -1.
  EXPECT_TRUE(VarToBool(Variant(-1)));
  EXPECT_EQ(VarToStr(Variant::Null()), "");
  EXPECT_EQ(VarToStr(Variant(int64_t{-5000000000})), "-5000000000");
  EXPECT_EQ(VarToStr(Variant(0.5)), "0.5");
  EXPECT_EQ(VarToStr(Variant(true)), "True");
  EXPECT_EQ(VarToStr(Variant(std::u16string(u"\u00e9"))), "\xE9");
  EXPECT_EQ(VarToStr(Variant::OfDate(EncodeDate(2026, 1, 2))), DateToStr(EncodeDate(2026, 1, 2)));
}

TEST_F(VariantTest, FailedConversions) {
  EXPECT_THROW(VarToInt(Variant::Null()), EVariantError);
  EXPECT_THROW(VarToDouble(Variant()), EVariantError);
  // Both 2^40 and 3e9 lie outside the 32-bit range, and VarToInt raises instead of returning a
  // wrapped value.
  EXPECT_THROW(VarToInt(Variant(int64_t{1} << 40)), EVariantError);
  EXPECT_THROW(VarToInt(Variant(3e9)), EVariantError);
  EXPECT_THROW(VarToInt(Variant("x")), EConvertError);
  EXPECT_THROW(VarToBool(Variant("yes")), EConvertError);
  // An empty array has no text form.
  EXPECT_THROW(VarToStr(VarArrayOf({})), EVariantError);
}

TEST_F(VariantTest, MultiplicationOfTheSquareFunction) {
  struct {
    Variant V;
    Variant Square;
    TVarType Type;
  } const Cases[] = {
      {Variant::Null(), Variant::Null(), varNull},
      {Variant(-7), Variant(49), varInteger},
      {Variant(65536), Variant(4294967296.0), varDouble},
      {Variant("1.5"), Variant(2.25), varDouble},
      {Variant(true), Variant(1.0), varDouble},
      {Variant(false), Variant(0.0), varDouble},
      {Variant(int64_t{3000000000}), Variant(9e18), varInt64},
      {Variant(2.5), Variant(6.25), varDouble},
  };
  for (const auto& C : Cases) {
    // Each value is squared. A 32-bit product that overflows becomes a double (65536 * 65536 =
    // 4294967296), booleans and texts give doubles, and Null stays Null.
    const Variant R = VarMultiply(C.V, C.V);
    EXPECT_EQ(VarType(R), C.Type) << VarToStr(C.V);
    EXPECT_TRUE(VarEquals(R, C.Square)) << VarToStr(C.V);
  }
  // 2^40 squared is 2^80, beyond int64, so the product is a double; 3000000000 squared is 9e18,
  // still below the int64 limit of about 9.22e18, so it stayed varInt64 above.
  EXPECT_EQ(VarType(VarMultiply(Variant(int64_t{1} << 40), Variant(int64_t{1} << 40))), varDouble);
  EXPECT_THROW(VarMultiply(Variant("x"), Variant(2)), EConvertError);
}

TEST_F(VariantTest, VarRecElementsReferToTheirValues) {
  const std::string S = "text";
  const Variant V(3);
  const TVarRec Recs[] = {
      TVarRec(int32_t{5}), TVarRec(true), TVarRec::Char('c'),       TVarRec(2.5),
      TVarRec(S),          TVarRec("pc"), TVarRec::Currency(15000), TVarRec(V),
      TVarRec(int64_t{7})};
  const TVarRecType Types[] = {vtInteger, vtBoolean,  vtChar,    vtExtended, vtAnsiString,
                               vtPChar,   vtCurrency, vtVariant, vtInt64};
  for (size_t I = 0; I < std::size(Recs); ++I) EXPECT_EQ(Recs[I].VType, Types[I]) << I;
  // Text and variant records hold the addresses of the given objects, so S and V must outlive
  // Recs.
  EXPECT_EQ(Recs[4].VAnsiString, &S);
  EXPECT_EQ(Recs[7].VVariant, &V);
  // Currency is stored as its raw scaled integer, not as 1.5.
  EXPECT_EQ(Recs[6].VCurrency, 15000);
}

}  // namespace
}  // namespace vellum
