// The standard security handler (ISO 32000-2 7.6.4): from the /Encrypt
// dictionary and a password, the file encryption key; from the file key,
// the key of each object. Revisions 2 to 4 use MD5 and RC4, revisions 5
// and 6 SHA-2 and AES-256.

import { aesCbcDecryptBlocks, aesCbcEncryptBlocks, sha } from "./aes";
import { md5 } from "./md5";
import { rc4 } from "./rc4";

type Bytes = Uint8Array;

/** The password padding of revisions 2 to 4 (7.6.4.3.2, step a). */
export const PASSWORD_PADDING = Uint8Array.from([
  0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41, 0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08, 0x2e, 0x2e, 0x00,
  0xb6, 0xd0, 0x68, 0x3e, 0x80, 0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a,
]);

const MAX_UTF8_PASSWORD = 127;
const SALT = 8;
const HASH = 32;
const ZERO_IV = new Uint8Array(16);
// The extra hash rounds of revision 6 stop at the latest after round 64 + 224.
const R6_MIN_ROUNDS = 64;

/** What the handler reads from the /Encrypt dictionary. */
export interface StandardSecurity {
  revision: number;
  /** Key length in bytes (5 to 16 for revisions 2 to 4, 32 for 5 and 6). */
  keyLength: number;
  owner: Bytes;
  user: Bytes;
  ownerKey?: Bytes;
  userKey?: Bytes;
  permissions: number;
  encryptMetadata: boolean;
  /** The first string of the trailer's /ID (empty when absent). */
  fileId: Bytes;
}

const concat = (...parts: Bytes[]): Bytes => {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
  }
  return out;
};

const equalBytes = (a: Bytes, b: Bytes): boolean =>
  a.length === b.length && a.every((byte, index) => byte === b[index]);

const littleEndian32 = (value: number): Bytes => {
  const out = new Uint8Array(4);
  new DataView(out.buffer).setInt32(0, value | 0, true);
  return out;
};

/** A password as revisions 2 to 4 take it: its Latin-1 bytes, padded or cut to 32. */
export function paddedPassword(password: string): Bytes {
  const bytes = Uint8Array.from(Array.from(password).slice(0, HASH), (char) => char.charCodeAt(0) & 0xff);
  return concat(bytes, PASSWORD_PADDING.subarray(0, HASH - bytes.length));
}

/** A password as revisions 5 and 6 take it: UTF-8 of its normalised form, at most 127 bytes. */
export function utf8Password(password: string): Bytes {
  return new TextEncoder().encode(password.normalize("NFKC")).subarray(0, MAX_UTF8_PASSWORD);
}

// Algorithm 2: the file key of revisions 2 to 4 from a padded password.
function legacyFileKey(security: StandardSecurity, padded: Bytes): Bytes {
  const metadataMark =
    security.revision >= 4 && !security.encryptMetadata ? Uint8Array.of(0xff, 0xff, 0xff, 0xff) : new Uint8Array(0);
  let hash = md5(
    concat(
      padded,
      security.owner.subarray(0, HASH),
      littleEndian32(security.permissions),
      security.fileId,
      metadataMark,
    ),
  );
  const length = security.revision === 2 ? 5 : security.keyLength;
  if (security.revision >= 3) for (let round = 0; round < 50; round++) hash = md5(hash.subarray(0, length));
  return hash.slice(0, length);
}

const xorKey = (key: Bytes, value: number): Bytes => key.map((byte) => byte ^ value);

// Algorithms 4 and 5: the /U value a file key gives.
function legacyUserEntry(security: StandardSecurity, key: Bytes): Bytes {
  if (security.revision === 2) return rc4(key, PASSWORD_PADDING);
  let value = rc4(key, md5(concat(PASSWORD_PADDING, security.fileId)));
  for (let round = 1; round <= 19; round++) value = rc4(xorKey(key, round), value);
  return value;
}

function legacyUserKey(security: StandardSecurity, padded: Bytes): Bytes | null {
  const key = legacyFileKey(security, padded);
  const entry = legacyUserEntry(security, key);
  const compared = security.revision === 2 ? HASH : 16;
  return equalBytes(entry.subarray(0, compared), security.user.subarray(0, compared)) ? key : null;
}

// Algorithm 7: the owner password deciphers /O into the padded user password.
function legacyOwnerKey(security: StandardSecurity, password: string): Bytes | null {
  let hash = md5(paddedPassword(password));
  const length = security.revision === 2 ? 5 : security.keyLength;
  if (security.revision >= 3) for (let round = 0; round < 50; round++) hash = md5(hash);
  const key = hash.subarray(0, length);
  let user = security.owner.subarray(0, HASH);
  if (security.revision === 2) user = rc4(key, user);
  else for (let round = 19; round >= 0; round--) user = rc4(xorKey(key, round), user);
  return legacyUserKey(security, user);
}

/**
 * Algorithm 2.B (revision 6), or a single SHA-256 (revision 5): the hash of
 * `password` with `salt` and, for the owner, the 48 bytes of /U.
 */
export async function passwordHash(revision: number, password: Bytes, salt: Bytes, userData: Bytes): Promise<Bytes> {
  let key = await sha(256, concat(password, salt, userData));
  if (revision < 6) return key;
  for (let round = 0; ; round++) {
    const block = concat(password, key, userData);
    const repeated = new Uint8Array(block.length * 64);
    for (let copy = 0; copy < 64; copy++) repeated.set(block, copy * block.length);
    const encrypted = await aesCbcEncryptBlocks(key.subarray(0, 16), key.subarray(16, 32), repeated);
    // The first 16 bytes as a big-endian number modulo 3 equal their sum modulo 3.
    const selector = encrypted.subarray(0, 16).reduce((sum, byte) => sum + byte, 0) % 3;
    key = await sha(selector === 0 ? 256 : selector === 1 ? 384 : 512, encrypted);
    if (round + 1 >= R6_MIN_ROUNDS && encrypted[encrypted.length - 1] <= round + 1 - 32) break;
  }
  return key.subarray(0, HASH);
}

async function modernKey(security: StandardSecurity, password: string, asOwner: boolean): Promise<Bytes | null> {
  const bytes = utf8Password(password);
  const entry = asOwner ? security.owner : security.user;
  const sealed = asOwner ? security.ownerKey : security.userKey;
  if (entry.length < HASH + 2 * SALT || !sealed || sealed.length < HASH) return null;
  const userData = asOwner ? security.user.subarray(0, HASH + 2 * SALT) : new Uint8Array(0);
  const check = await passwordHash(security.revision, bytes, entry.subarray(HASH, HASH + SALT), userData);
  if (!equalBytes(check, entry.subarray(0, HASH))) return null;
  const intermediate = await passwordHash(
    security.revision,
    bytes,
    entry.subarray(HASH + SALT, HASH + 2 * SALT),
    userData,
  );
  return aesCbcDecryptBlocks(intermediate, ZERO_IV, sealed.subarray(0, HASH));
}

/**
 * The file encryption key that `password` opens, trying it as the user
 * password and then as the owner password; null when it is neither.
 */
export async function fileKeyForPassword(security: StandardSecurity, password: string): Promise<Bytes | null> {
  if (security.revision >= 5) {
    return (await modernKey(security, password, false)) ?? (await modernKey(security, password, true));
  }
  return legacyUserKey(security, paddedPassword(password)) ?? legacyOwnerKey(security, password);
}

/**
 * The key of object `num` `gen` (algorithm 1): revisions 2 to 4 mix the
 * object's number into an MD5 of the file key (with "sAlT" for AES);
 * AES-256 uses the file key itself.
 */
export function objectKey(fileKey: Bytes, num: number, gen: number, aes: boolean, aes256: boolean): Bytes {
  if (aes256) return fileKey;
  const suffix = Uint8Array.of(num & 0xff, (num >> 8) & 0xff, (num >> 16) & 0xff, gen & 0xff, (gen >> 8) & 0xff);
  const salt = aes ? Uint8Array.of(0x73, 0x41, 0x6c, 0x54) : new Uint8Array(0);
  return md5(concat(fileKey, suffix, salt)).slice(0, Math.min(fileKey.length + 5, 16));
}

/** The /U, /UE, /O and /OE entries of revision 6 for `fileKey` (32 bytes). */
export interface Revision6Entries {
  U: Bytes;
  UE: Bytes;
  O: Bytes;
  OE: Bytes;
}

/**
 * Algorithms 8 and 9 with the hash of revision 6: the password entries that
 * seal `fileKey` under `userPassword` and `ownerPassword`. `random(n)`
 * answers n fresh random bytes (the salts).
 */
export async function revision6Entries(
  fileKey: Bytes,
  userPassword: string,
  ownerPassword: string,
  random: (count: number) => Bytes,
): Promise<Revision6Entries> {
  if (fileKey.length !== HASH) throw new RangeError("An AES-256 file key has 32 bytes");
  const user = utf8Password(userPassword);
  const owner = utf8Password(ownerPassword);
  const userSalts = random(2 * SALT);
  const U = concat(await passwordHash(6, user, userSalts.subarray(0, SALT), new Uint8Array(0)), userSalts);
  const UE = await aesCbcEncryptBlocks(
    await passwordHash(6, user, userSalts.subarray(SALT), new Uint8Array(0)),
    ZERO_IV,
    fileKey,
  );
  const ownerSalts = random(2 * SALT);
  const O = concat(await passwordHash(6, owner, ownerSalts.subarray(0, SALT), U), ownerSalts);
  const OE = await aesCbcEncryptBlocks(await passwordHash(6, owner, ownerSalts.subarray(SALT), U), ZERO_IV, fileKey);
  return { U, UE, O, OE };
}
