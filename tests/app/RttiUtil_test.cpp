/*
 * Tests creating objects by a unit-qualified class name registered with REGISTER_CLASS, plain or
 * as a component with an owner, and the exact messages for an unknown name and for a failed cast.
 */
#include <gtest/gtest.h>

#include "app/RttiUtil.h"

namespace {
class TAlphaHelper : public TObject {};
class TBetaDictionary : public TObject {};
class TGammaForm : public TComponent {
public:
    explicit TGammaForm(TComponent* owner) : TComponent(owner) {}
};
REGISTER_CLASS(TAlphaHelper);
REGISTER_CLASS(TBetaDictionary);
REGISTER_CLASS(TGammaForm);
}  // namespace

TEST(RttiUtil, QualifiedNamesAndCreation) {
    // The unit name is the class name with its leading T replaced by U, as in
    // UAlphaHelper.TAlphaHelper below.
    EXPECT_EQ(TRttiUtil::QualifiedName("TOracleDBDictionary"), "UOracleDBDictionary.TOracleDBDictionary");
    auto o = TRttiUtil::CreateByName("UAlphaHelper.TAlphaHelper");
    ASSERT_TRUE(o);
    EXPECT_EQ(TRttiUtil::GetClassName(o.get()), "TAlphaHelper");
    auto typed = TRttiUtil::CreateAs<TAlphaHelper>("UAlphaHelper.TAlphaHelper");
    EXPECT_TRUE(typed);
    auto form = TRttiUtil::CreateComponentByName("UGammaForm.TGammaForm", nullptr);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Owner, nullptr);
}

TEST(RttiUtil, Failures) {
    struct Case {
        std::string name;
        std::string message;
    };
    // The unit part must match as well; the class alone being registered is not enough.
    try {
        TRttiUtil::CreateByName("UAlpha.TAlphaHelper");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can not find class type: UAlpha.TAlphaHelper");
    }
    // CreateAs creates the object and then casts it; the message names the static type (TObject,
    // or TComponent for components), the requested type and the real class.
    try {
        TRttiUtil::CreateAs<TBetaDictionary>("UAlphaHelper.TAlphaHelper");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cast Error: TObject to TBetaDictionary, Real type: TAlphaHelper");
    }
    try {
        TRttiUtil::CreateComponentAs<TBetaDictionary>("UGammaForm.TGammaForm", nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cast Error: TComponent to TBetaDictionary, Real type: TGammaForm");
    }
}
