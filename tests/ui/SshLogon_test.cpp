// The logon dialog through an SSH tunnel: the unknown host key is asked about on the
// window's thread (the tunnel opens on the logon's worker), Cancel refuses, OK trusts.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"
#include "ui/LogonDialog.h"
#include "ui/UiTestSupport.h"

using namespace uitest;

// Both test server hosts must come from the environment: without them the test fails in CI and is
// skipped elsewhere.
TEST(SshLogon, UnknownHostKeyIsAskedCancelRefusesOkTrustsAndRemembers) {
    const QString sshHost = qEnvironmentVariable("SHEETMERE_TEST_SSH_HOST");
    const QString pgHost = qEnvironmentVariable("SHEETMERE_TEST_PG_HOST");
    if (sshHost.isEmpty() || pgHost.isEmpty()) {
        if (testsupport::InCI()) FAIL() << "SSH or PostgreSQL test server is missing";
        GTEST_SKIP() << "no SSH and PostgreSQL test servers";
    }
    TTestApp app;
    app.ChangeSourceDBType("PostgreSQL");
    // The dialog works on the logon of the PostgreSQL factory chosen just above, so Connect
    // reaches the test server through the tunnel.
    TLogonDialog dialog(SourceDBObjectFactory->GetLogon());
    dialog.show();
    auto field = [&](const char* name) { return dialog.findChild<QLineEdit*>(name); };
    field("edtServer")->setText(pgHost);
    field("edtPort")->setText(qEnvironmentVariable("SHEETMERE_TEST_PG_PORT"));
    field("edtDatabase")->setText(qEnvironmentVariable("SHEETMERE_TEST_PG_DB"));
    field("edtUsername")->setText(qEnvironmentVariable("SHEETMERE_TEST_PG_USER"));
    field("edtPassword")->setText(qEnvironmentVariable("SHEETMERE_TEST_PG_PASSWORD"));
    dialog.findChild<QCheckBox*>("chkUseSSH")->setChecked(true);
    field("edtSSHHost")->setText(sshHost);
    field("edtSSHPort")->setText(qEnvironmentVariable("SHEETMERE_TEST_SSH_PORT"));
    field("edtSSHUser")->setText(qEnvironmentVariable("SHEETMERE_TEST_SSH_USER"));
    field("edtSSHPassword")->setText(qEnvironmentVariable("SHEETMERE_TEST_SSH_PASSWORD"));

    Messages().Clear();
    // The message hook takes answers from the front in order, so the first box, the host key
    // question, gets Cancel.
    Messages().Answers = {QMessageBox::Cancel};
    EXPECT_FALSE(dialog.Connect());
    // At least two boxes are needed: the host key question at index 0, checked next, followed by
    // at least one more.
    ASSERT_GE(Messages().Texts.size(), 2u);
    EXPECT_TRUE(Messages().Texts[0].startsWith("The authenticity of server can not be verified.\n"))
        << Messages().Texts[0].toStdString();
    // Refusing the key leaves the status label at the failure text.
    EXPECT_EQ(dialog.findChild<QLabel*>("lblConnect")->text(), "Cannot Connect.");

    Messages().Clear();
    Messages().Answers = {QMessageBox::Ok};
    // OK trusts the key; on failure, the last captured box text is printed.
    ASSERT_TRUE(dialog.Connect()) << Messages().Last().toStdString();
    EXPECT_TRUE(SourceDBObjectFactory->Connection()->Connected());
    EXPECT_EQ(SourceDBObjectFactory->Connection()->Server, "127.0.0.1");  // the tunnel's local end
    // Remembered under the server the user gave, not the tunnel's port.
    auto entries = SourceDBObjectFactory->GetLogon()->GetOption()->ListEntries();
    // Exactly one remembered entry must exist, and it must contain the database host and port as
    // host:port.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find(pgHost.toStdString() + ":" + qEnvironmentVariable("SHEETMERE_TEST_PG_PORT").toStdString()),
              std::string::npos)
        << entries[0];

    // The key is trusted now: no question the second time.
    SourceDBObjectFactory->GetLogon()->Disconnect();
    Messages().Clear();
    // The same dialog connects again after Disconnect; an empty Texts shows that no host key
    // question was asked.
    EXPECT_TRUE(dialog.Connect());
    EXPECT_TRUE(Messages().Texts.empty()) << Messages().Last().toStdString();
    SourceDBObjectFactory->GetLogon()->Disconnect();
}
