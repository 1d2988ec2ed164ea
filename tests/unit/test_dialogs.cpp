/*
 * Drives the dialog, busy-window, command-guard and termination helpers. RecordingUiScope supplies
 * a host that records each shown dialog, its kind, whether input was blocked while it was up, and
 * the busy window's state. A keyboard lock set by TecladoDesabilitar is lifted while a dialog is
 * open and restored afterwards, except after a "no" answer to Confirma.
 */
#include "lib/bibliotecaFormsDialogs.h"
#include "lib/bibliotecaTeclas.h"
#include "lib/ufrmAguarde.h"
#include "platform/SilentAbort.h"
#include "TestSupport.h"

TEST(Dialogs, InformacaoFreesInputWhileOpenAndRestoresIt)
{
    RecordingUiScope scope;
    TecladoDesabilitar(true);
    Informacao(QStringLiteral("texto"));
    ASSERT_EQ(scope.host.shown.size(), 1);
    EXPECT_EQ(scope.host.shown[0].kind, QStringLiteral("information"));
    EXPECT_FALSE(scope.host.inputBlockedWhileShown[0]);
    EXPECT_TRUE(vTecladoDesabilitar);
    EXPECT_TRUE(scope.host.inputBlocked);
    TecladoDesabilitar(false);
}

TEST(Dialogs, ConfirmaRestoresLockOnlyAfterYes)
{
    struct Case {
        bool answer;
        bool lockAfter;
    };
    // One run per answer; passing true as the last argument to Confirma makes No the default
    // button, as defaultNo records.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        RecordingUiScope scope;
        scope.host.confirmAnswers = {c.answer};
        TecladoDesabilitar(true);
        EXPECT_EQ(Confirma(nullptr, QStringLiteral("Salvar?"), true), c.answer);
        EXPECT_TRUE(scope.host.shown[0].defaultNo);
        EXPECT_FALSE(scope.host.inputBlockedWhileShown[0]);
        EXPECT_EQ(vTecladoDesabilitar, c.lockAfter);
        TecladoDesabilitar(false);
    }
}

TEST(Dialogs, HeadlessConfirmAnswersTheDefaultButton)
{
    HeadlessUi host;
    // With no user, confirm answers with the default button: No when No is the default, Yes
    // otherwise.
    EXPECT_FALSE(host.confirm(QStringLiteral("?"), true));
    EXPECT_TRUE(host.confirm(QStringLiteral("?"), false));
}

TEST(Dialogs, BusyWindowChangesMessageWithoutReopening)
{
    RecordingUiScope scope;
    // Turning the window off shows nothing and keeps the default cursor. Later calls with a
    // message update the open window in place, so it is shown once, and the last message and
    // progress values are what it holds.
    AtivaOcupado(false, QString(), -1, 0);
    EXPECT_FALSE(scope.host.busyVisible);
    EXPECT_EQ(scope.host.cursor, UiCursor::Default);
    AtivaOcupado(QStringLiteral("A"), -1, 0);
    AtivaOcupado(QStringLiteral("B"), -1, 0);
    EXPECT_EQ(scope.host.busyShowCount, 1);
    EXPECT_EQ(scope.host.busyMessage, QStringLiteral("B"));
    AtivaOcupado(QStringLiteral("C"), 5, 10);
    EXPECT_EQ(scope.host.busyProgress, 5);
    EXPECT_EQ(scope.host.busyMax, 10);
}

TEST(CommandGuard, SwallowsSilentAbortAndShowsOtherErrors)
{
    RecordingUiScope scope;
    // runGuarded returns false on any exception. SilentAbort from Abort shows nothing, while a
    // PelstromError appears as an error dialog with its text.
    EXPECT_FALSE(runGuarded([] { Abort(); }));
    EXPECT_TRUE(scope.host.shown.isEmpty());
    EXPECT_FALSE(runGuarded([] { throw PelstromError(QStringLiteral("Falhou")); }));
    EXPECT_EQ(scope.host.texts(QStringLiteral("error")), QStringList{QStringLiteral("Falhou")});
    EXPECT_TRUE(runGuarded([] {}));
    EXPECT_STREQ(SilentAbort().what(), "Operation aborted");
}

TEST(Termination, AnEndAfterAnErrorIsRemembered)
{
    clearTerminationRequest();
    requestTermination();
    EXPECT_TRUE(terminationRequested());
    EXPECT_FALSE(terminationAfterError());
    requestTermination(true);
    requestTermination();
    // The after-error mark stays until clearTerminationRequest, whatever plain requests follow it.
    EXPECT_TRUE(terminationAfterError()) << "a later plain request keeps the error";
    clearTerminationRequest();
    EXPECT_FALSE(terminationRequested());
    EXPECT_FALSE(terminationAfterError());
}
