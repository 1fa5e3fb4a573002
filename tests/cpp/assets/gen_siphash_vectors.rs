// Regenerates siphash_vectors.inc from the Debian-packaged siphasher crate
// (apt-get install librust-siphasher-dev; any rustc):
//   S=/usr/share/cargo/registry/siphasher-0.3.10/src
//   rustc --edition 2018 --crate-type rlib --crate-name siphasher -O $S/lib.rs -o libsiphasher.rlib
//   rustc --edition 2018 -O gen_siphash_vectors.rs --extern siphasher=libsiphasher.rlib -L . -o gen
//   ./gen   # prints the tables and the path vectors
use siphasher::sip128::{Hasher128, SipHasher13, SipHasher24};
use siphasher::sip;
use std::hash::Hasher;
fn main() {
    let (k0, k1) = (0x0706050403020100u64, 0x0f0e0d0c0b0a0908u64);
    for v in 0..4 {
        let label = ["kSip13x128", "kSip24x128", "kSip13x64", "kSip24x64"][v];
        println!("constexpr const char* {}[64] = {{", label);
        for n in 0..64u8 {
            let msg: Vec<u8> = (0..n).collect();
            let bytes: Vec<u8> = match v {
                0 => { let mut s = SipHasher13::new_with_keys(k0, k1); s.write(&msg); s.finish128().as_bytes().to_vec() }
                1 => { let mut s = SipHasher24::new_with_keys(k0, k1); s.write(&msg); s.finish128().as_bytes().to_vec() }
                2 => { let mut s = sip::SipHasher13::new_with_keys(k0, k1); s.write(&msg); s.finish().to_le_bytes().to_vec() }
                _ => { let mut s = sip::SipHasher24::new_with_keys(k0, k1); s.write(&msg); s.finish().to_le_bytes().to_vec() }
            };
            let hex: String = bytes.iter().map(|x| format!("{:02x}", x)).collect();
            println!("    \"{}\",", hex);
        }
        println!("}};");
    }
    for (key, path) in [(12345u64, "/index.html"), (0xedc8_bbbe_7ff5_2995u64, "/web/cmaps/UniJIS-UTF16-H.bcmap")] {
        let mut s = SipHasher13::new_with_keys(0, key); s.write(path.as_bytes()); let h = s.finish128();
        println!("// keys (0, {:#x}) {} h1={:#018x} h2={:#018x}", key, path, h.h1, h.h2);
    }
}
