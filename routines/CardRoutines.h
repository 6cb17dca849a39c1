#pragma once
#include <QString>
#include <QtGlobal>

namespace zq {
class Db;
}

namespace zq::core {

// Card, password and machine routines shared by the back office's windows.
// Reader failures are reported through Messenger::current() and by the result;
// nothing here throws or opens a window of its own.
class CardRoutines {
public:
    // Re-keys sector 8 of the card on the reader from oldKeyText (empty: a blank
    // card's six 0xFF bytes) to newKeyText. On success a digest of the new key is
    // recorded in S_CardPwdHistory (once per kind and key) and the reader beeps.
    static bool ChangeCardKey(zq::Db &db, const QString &oldKeyText, const QString &newKeyText,
                              const QString &keyKind);
    // The text on the card, empty when nothing was read.
    static QString ReadCardText(const QString &keyText);
    // Writes content (its first 47 GBK bytes) to the card.
    static bool WriteCardText(const QString &keyText, const QString &content);

    // The Wordmangle scrambler on GBK bytes: scramble set -> scrambled text,
    // clear -> unscrambled text. Kept for older stored values only; new passwords
    // are hashed (zq::passwords).
    static QString ScramblePassword(const QString &text, bool scramble);

    // One-way digest of a card key text as S_CardPwdHistory keeps it (64 hex digits).
    static QString KeyDigest(const QString &keyText);

    // The processor identification, function 1: signature, additional
    // information, extended feature flags, standard feature flags. All zero
    // where the processor has no such instruction.
    static void ReadCpuId(quint32 words[4]);
    // Machine code from the signature and the standard feature flags: the last
    // five hex digits of each, joined, first 8 characters, upper case.
    static QString MachineCodeFrom(quint32 signature, quint32 featureFlags);
    // This computer's 8-character machine code: from the processor on x86; on
    // other processors from /etc/machine-id, so that it stays stable.
    static QString MachineCode();
    // Replaces the processor read behind MachineCode (tests: another processor,
    // or none); nullptr goes back to ReadCpuId.
    using CpuIdSource = void (*)(quint32 words[4]);
    static void setCpuIdSource(CpuIdSource source);
    // The fallback of MachineCode() for a machine-id text (hex digits).
    static QString MachineCodeFromMachineId(const QString &machineId);
};

} // namespace zq::core
