// PKI.js over Node's WebCrypto, set up once for the whole script.
import { webcrypto } from "node:crypto";
import * as pkijs from "pkijs";

pkijs.setEngine("node", new pkijs.CryptoEngine({ name: "node", crypto: webcrypto }));

export const subtle = webcrypto.subtle;
export { pkijs };
